// The plan analysis of plans/ for Python: measures, OC curves and risk
// points, AOQL, assess and design, and the tool's SVG picture of a curve,
// every acceptance probability from the loaded module (the session's
// acceptance source). Records go out as dicts named as the tool's JSON
// names them; a refused or failed call raises ValueError in the tool's words.
#include "python/src/plans_bindings.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>

#include "answers/pictures.h"
#include "answers/report.h"
#include "answers/standard_reading.h"
#include "plans/compare.h"
#include "plans/design.h"
#include "plans/design_ati.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/plan.h"
#include "plans/sampling_tables.h"
#include "plans/switching_scheme.h"
#include "plans/table_plan_acceptance.h"
#include "render/curve_pictures.h"
#include "render/html_report.h"
#include "render/record_header.h"
#include "render/standard_plan_text.h"

namespace py = pybind11;

namespace tirsolek_python {

namespace {

plans::Model model_of(py::tuple const& m) {
    // (kind, N, rectify[, second]): kind 0 binomial, 1 lot-size; second the
    // lot-size model's second sample, "whole" or "remaining".
    plans::Model model;
    model.kind = m[0].cast<int>() == 1 ? plans::ModelKind::LotSize : plans::ModelKind::Binomial;
    model.N = m[1].cast<double>();
    model.rectify = m[2].cast<double>();
    if (m.size() > 3 && !plans::second_draw_of(m[3].cast<std::string>(), &model.second))
        throw py::value_error("second_sample takes \"whole\" or \"remaining\"");
    return model;
}

plans::Plan plan_of(std::vector<double> const& v) {
    if (v.size() == 5) return plans::DoublePlan{v[0], v[1], v[2], v[3], v[4]};
    if (v.size() == 2) return plans::SinglePlan{v[0], v[1]};
    throw py::value_error("a plan has five numbers (c1, r1, c2, n1, n2) or two (n, c)");
}

plans::DoublePlan double_plan_of(std::vector<double> const& v) {
    if (v.size() != 5) throw py::value_error("a double plan has five numbers (c1, r1, c2, n1, n2)");
    return {v[0], v[1], v[2], v[3], v[4]};
}

[[noreturn]] void refuse(plans::Outcome const& failure) { throw py::value_error(plans::describe(failure)); }

py::dict measures_dict(plans::Measures const& m, plans::Model const& model) {
    py::dict d;
    d[model.quality_name()] = m.x;
    d["pa"] = m.pa;
    d["pa1"] = m.pa1;
    d["pa2"] = m.pa2;
    d["p2"] = m.p2;
    d["pr1"] = m.pr1;
    d["asn"] = m.asn;
    d["asn_curtailed"] = m.asn_curtailed;
    if (model.rectifying()) {
        d["aoq"] = m.aoq;
        d["aoq_left"] = m.aoq_left;
        d["ati"] = m.ati;
    }
    return d;
}

py::dict risk_dict(plans::RiskPoint const& r, plans::Model const& model) {
    py::dict d;
    d["target"] = r.target;
    if (r.exists()) {
        d[model.quality_name()] = r.x;
        d["pa"] = r.pa;
    } else {
        d[model.quality_name()] = py::none();
        d["absent"] = r.absent;
    }
    return d;
}

py::object aoql_dict(std::optional<plans::Aoql> const& a, plans::Model const& model) {
    if (!a) return py::none();
    py::dict d;
    d["aoql"] = a->aoql;
    d[model.quality_name()] = a->x;
    d["left"] = a->left;
    d["left_at"] = a->left_x;
    return d;
}

// The curve's acceptance function for any plan: the module for a double
// plan, the kernels for a single one.
std::optional<plans::OcCurve> curve_of(plans::AcceptanceSource& source, plans::Plan const& plan,
                                       plans::Model const& model, int points, double x_max, plans::Outcome* failure) {
    if (auto const* d = std::get_if<plans::DoublePlan>(&plan))
        return plans::compute_oc(source, *d, model, points, x_max, failure);
    auto const single = std::get<plans::SinglePlan>(plan);
    return plans::acceptance_curve([&](double x) { return plans::single_plan_pa(single, model, x); }, model, points,
                                   x_max);
}

plans::DesignRequest request_of(py::dict const& r) {
    plans::DesignRequest q;
    q.aql = r["aql"].cast<double>();
    q.ltpd = r["ltpd"].cast<double>();
    q.alpha = r["alpha"].cast<double>();
    q.beta = r["beta"].cast<double>();
    q.model = model_of(r["model"].cast<py::tuple>());
    if (r.contains("n2")) {
        const std::string n2 = r["n2"].cast<std::string>();
        q.n2 = n2 == "double" ? plans::SecondSample::Double
               : n2 == "free" ? plans::SecondSample::Free
                              : plans::SecondSample::Equal;
    }
    if (r.contains("r1_free")) q.r1_free = r["r1_free"].cast<bool>();
    if (r.contains("minimise")) {
        const std::string o = r["minimise"].cast<std::string>();
        q.minimise = o == "asn-ltpd" ? plans::DesignObjective::AsnLtpd
                     : o == "asn-max" ? plans::DesignObjective::AsnMax
                     : o == "ati"     ? plans::DesignObjective::Ati
                                      : plans::DesignObjective::AsnAql;
    }
    if (r.contains("process_average")) q.process_average = r["process_average"].cast<double>();
    if (r.contains("aoql_limit")) q.aoql_limit = r["aoql_limit"].cast<double>();
    if (r.contains("max_c")) q.max_c = r["max_c"].cast<double>();
    if (r.contains("max_calls")) q.max_calls = r["max_calls"].cast<std::int64_t>();
    return q;
}

py::dict point_dict(plans::Measures const& m, plans::Model const& model, double risk, double limit, bool met) {
    py::dict d = measures_dict(m, model);
    d["risk"] = risk;
    d["at_most"] = limit;
    d["met"] = met;
    return d;
}

py::dict assessment_dict(plans::Assessment const& a, plans::DesignRequest const& r) {
    py::dict d;
    d["aql"] = point_dict(a.at_aql, r.model, a.producer_risk, r.alpha, a.producer_met);
    d["ltpd"] = point_dict(a.at_ltpd, r.model, a.consumer_risk, r.beta, a.consumer_met);
    d["met"] = a.met();
    return d;
}

// Rows of measures as columns: x, pa, pa1, pa2, p2, pr1, asn,
// asn_curtailed, aoq, aoq_left, ati.
py::dict measure_columns(std::vector<plans::Measures> const& rows) {
    const auto n = static_cast<py::ssize_t>(rows.size());
    char const* names[] = {"x", "pa", "pa1", "pa2", "p2", "pr1", "asn", "asn_curtailed", "aoq", "aoq_left", "ati"};
    double plans::Measures::*fields[] = {&plans::Measures::x,   &plans::Measures::pa,  &plans::Measures::pa1,
                                         &plans::Measures::pa2, &plans::Measures::p2,  &plans::Measures::pr1,
                                         &plans::Measures::asn, &plans::Measures::asn_curtailed,
                                         &plans::Measures::aoq, &plans::Measures::aoq_left, &plans::Measures::ati};
    py::dict out;
    for (std::size_t k = 0; k < std::size(names); ++k) {
        py::array_t<double> column(n);
        double* to = column.mutable_data();
        for (py::ssize_t i = 0; i < n; ++i) to[i] = rows[static_cast<std::size_t>(i)].*fields[k];
        out[names[k]] = column;
    }
    return out;
}

// A risk point with the measures there, as compare lists it.
py::dict compared_risk(plans::RiskPoint const& r, plans::Measures const& at, plans::Model const& model) {
    if (!r.exists()) return risk_dict(r, model);
    py::dict d;
    d["target"] = r.target;
    for (auto item : measures_dict(at, model)) d[item.first] = item.second;
    return d;
}

// A cell of the standard's tables, refused in the table command's words.
plans::StandardPlan standard_plan_of(std::string const& lot_size, std::string const& level, std::string const& aql,
                                     std::string const& inspection) {
    const plans::StandardReference ref = answers::read_standard_request(lot_size, level, aql, inspection);
    if (!ref.request) throw py::value_error(ref.error);
    const plans::StandardLookup lookup = plans::look_up_standard_plan(*ref.request);
    if (!lookup.plan) throw py::value_error(lookup.error);
    return *lookup.plan;
}

// The normal or tightened plan of a scheme, as probacc2 scheme --json names it.
py::dict scheme_plan_dict(plans::StandardPlan const& p) {
    py::dict d;
    d["reference"] = p.reference();
    if (p.single) {
        d["kind"] = "single";
        d["n"] = p.single_plan.n;
        d["ac"] = p.single_plan.ac;
        d["re"] = p.single_plan.re;
    } else {
        plans::TableDoublePlan const& t = p.double_plan;
        d["kind"] = "double";
        d["n1"] = t.n1;
        d["n2"] = t.n2;
        d["ac1"] = t.ac1;
        d["re1"] = t.re1;
        d["ac2"] = t.ac2;
        d["re2"] = t.re2;
    }
    d["flag"] = p.flag().empty() ? py::object(py::none()) : py::object(py::str(p.flag()));
    return d;
}

// A point of the normal <-> tightened scheme under the default edition's
// rules, with the members of probacc2 scheme --json.
py::dict scheme_point_dict(plans::SchemePoint const& pt) {
    plans::SchemeChain const& o = pt.chain;
    py::dict d;
    d["p"] = pt.p;
    d["pa_normal"] = pt.lot.normal;
    d["pa_tightened"] = pt.lot.tightened;
    d["pa_scheme"] = o.pa;
    d["run_normal"] = o.run[0];
    d["run_tightened"] = o.run[1];
    d["fraction_normal"] = o.fraction[0];
    d["fraction_tightened"] = o.fraction[1];
    d["p_discontinue"] = o.discontinue_probability;
    d["lots_to_discontinuation"] = o.lots_to_discontinuation;
    d["discontinuations_per_1000"] = o.discontinuations_per_1000;
    return d;
}

}  // namespace

void add_plan_bindings(py::module_& m) {
    m.def(
        "plan_measures",
        [](Session& session, std::vector<double> const& plan_values, py::tuple model_values,
           py::array_t<double, py::array::c_style | py::array::forcecast> xs) {
            const plans::Plan plan = plan_of(plan_values);
            const plans::Model model = model_of(model_values);
            const std::vector<double> at(xs.data(), xs.data() + xs.size());
            plans::Outcome failure;
            std::optional<std::vector<plans::Measures>> rows;
            {
                py::gil_scoped_release unlocked;
                rows = plans::measures_over(session.source(), plan, model, at, &failure);
            }
            if (!rows) refuse(failure);
            return measure_columns(*rows);
        },
        py::arg("session"), py::arg("plan"), py::arg("model"), py::arg("xs"));

    m.def(
        "plan_curve",
        [](Session& session, std::vector<double> const& plan_values, py::tuple model_values, int points,
           double x_max) {
            const plans::Plan plan = plan_of(plan_values);
            const plans::Model model = model_of(model_values);
            plans::Outcome failure;
            std::optional<plans::OcCurve> curve;
            {
                py::gil_scoped_release unlocked;
                curve = curve_of(session.source(), plan, model, points, x_max, &failure);
            }
            if (!curve) refuse(failure);
            std::vector<double> table;
            for (plans::OcPoint const& p : curve->table) table.push_back(p.x);
            py::dict out;
            out["x"] = table;
            out["x_max"] = curve->x_max;
            out["risk_points"] = py::make_tuple(risk_dict(curve->producer, model), risk_dict(curve->consumer, model));
            return out;
        },
        py::arg("session"), py::arg("plan"), py::arg("model"), py::arg("points"), py::arg("x_max"));

    m.def(
        "plan_aoql",
        [](Session& session, std::vector<double> const& plan_values, py::tuple model_values) -> py::object {
            const plans::Plan plan = plan_of(plan_values);
            const plans::Model model = model_of(model_values);
            if (!model.rectifying()) return py::none();
            plans::Outcome failure;
            std::optional<plans::Aoql> aoql;
            {
                py::gil_scoped_release unlocked;
                if (auto const* d = std::get_if<plans::DoublePlan>(&plan))
                    aoql = plans::double_plan_aoql(session.source(), *d, model, &failure);
                else
                    aoql = plans::single_plan_aoql(std::get<plans::SinglePlan>(plan), model);
            }
            if (!aoql) refuse(failure);
            return aoql_dict(aoql, model);
        },
        py::arg("session"), py::arg("plan"), py::arg("model"));

    m.def(
        "plan_assess",
        [](Session& session, std::vector<double> const& plan_values, py::dict request_values) {
            const plans::DoublePlan plan = double_plan_of(plan_values);
            const plans::DesignRequest request = request_of(request_values);
            plans::Outcome failure;
            std::optional<plans::Assessment> a;
            {
                py::gil_scoped_release unlocked;
                a = plans::assess_plan(session.source(), plan, request, &failure);
            }
            if (!a) refuse(failure);
            return assessment_dict(*a, request);
        },
        py::arg("session"), py::arg("plan"), py::arg("request"));

    m.def(
        "plan_design",
        [](Session& session, py::dict request_values) {
            const plans::DesignRequest request = request_of(request_values);
            plans::Outcome failure;
            std::optional<plans::DesignResult> found;
            plans::SingleDesign single;
            std::optional<plans::Assessment> a;
            std::optional<plans::Aoql> aoql;
            double asn_max = NAN;
            {
                py::gil_scoped_release unlocked;
                single = plans::design_single(request);
                found = plans::design_double(session.source(), request, &failure);
                if (found && found->found) {
                    a = plans::assess_plan(session.source(), found->plan, request, &failure);
                    if (a && request.model.rectifying())
                        aoql = plans::double_plan_aoql(session.source(), found->plan, request.model, &failure);
                    asn_max = plans::max_asn(found->plan, request.model);
                }
            }
            if (!found || (found->found && (!a || (request.model.rectifying() && !aoql)))) refuse(failure);
            py::dict out;
            out["found"] = found->found;
            out["complete"] = found->complete;
            out["evaluations"] = found->evaluations;
            if (!found->found) return out;
            plans::DoublePlan const& p = found->plan;
            out["plan"] = py::make_tuple(p.c1, p.r1, p.c2, p.n1, p.n2);
            py::dict points = assessment_dict(*a, request);
            out["aql"] = points["aql"];
            out["ltpd"] = points["ltpd"];
            out["asn_max"] = asn_max;
            out["aoql"] = aoql_dict(aoql, request.model);
            if (single.found) {
                py::dict s;
                s["n"] = single.plan.n;
                s["c"] = single.plan.c;
                s["pa_aql"] = single.pa_aql;
                s["pa_ltpd"] = single.pa_ltpd;
                out["single"] = s;
            } else {
                out["single"] = py::none();
            }
            return out;
        },
        py::arg("session"), py::arg("request"));

    m.def(
        "plan_design_ati",
        [](Session& session, py::dict request_values) {
            const plans::DesignRequest request = request_of(request_values);
            plans::Outcome failure;
            std::optional<plans::DesignResult> found;
            plans::SingleAtiDesign single;
            std::optional<plans::Measures> at;
            std::optional<plans::Aoql> aoql;
            std::optional<double> constraint;
            {
                py::gil_scoped_release unlocked;
                single = plans::design_single_ati(request);
                found = plans::design_double(session.source(), request, &failure);
                if (found && found->found) {
                    at = plans::double_plan_measures(session.source(), found->plan, request.model,
                                                     request.average_x(), &failure);
                    if (at) aoql = plans::double_plan_aoql(session.source(), found->plan, request.model, &failure);
                    if (aoql) constraint = plans::ati_constraint_value(session.source(), found->plan, request, &failure);
                }
            }
            if (!found || (found->found && !constraint)) refuse(failure);
            py::dict out;
            out["found"] = found->found;
            out["complete"] = found->complete;
            out["evaluations"] = found->evaluations;
            if (!found->found) return out;
            plans::DoublePlan const& p = found->plan;
            out["plan"] = py::make_tuple(p.c1, p.r1, p.c2, p.n1, p.n2);
            out["at_average"] = measures_dict(*at, request.model);
            py::dict c;
            c["measure"] = request.aoql_constraint() ? "aoql" : "pa_ltpd";
            c["value"] = *constraint;
            c["at_most"] = request.aoql_constraint() ? request.aoql_limit : request.beta;
            out["constraint"] = c;
            out["aoql"] = aoql_dict(aoql, request.model);
            if (single.found) {
                py::dict s;
                s["n"] = single.plan.n;
                s["c"] = single.plan.c;
                s["ati"] = single.at_average.ati;
                s["pa"] = single.at_average.pa;
                s["constraint"] = single.constraint;
                out["single"] = s;
            } else {
                out["single"] = py::none();
            }
            return out;
        },
        py::arg("session"), py::arg("request"));

    m.def(
        "plan_report_html",
        [](Session& session, std::vector<double> const& plan_values, py::tuple model_values, py::object points,
           int rows, double x_max, int digits, std::string const& tool_version, std::string const& standard,
           bool scheme) {
            const plans::DoublePlan plan = double_plan_of(plan_values);
            const plans::Model model = model_of(model_values);
            std::optional<plans::StandardPlan> cell;
            if (!standard.empty()) {
                const plans::StandardReference ref = answers::read_standard_reference(standard);
                if (!ref.request) throw py::value_error(ref.error);
                const plans::StandardLookup lookup = plans::look_up_standard_plan(*ref.request);
                if (!lookup.plan) throw py::value_error(lookup.error);
                cell = lookup.plan;
            }
            std::optional<plans::DesignRequest> request;
            if (!points.is_none()) request = request_of(points.cast<py::dict>());
            plans::Outcome failure;
            std::optional<std::string> page;
            {
                py::gil_scoped_release unlocked;
                auto data = answers::gather_report(session.source(), plan, model, rows, x_max, request, digits,
                                                  &failure);
                if (data && cell && !answers::add_standard_plan(session.source(), *cell, scheme, rows, &*data, &failure))
                    data.reset();
                if (data) {
                    // The record: the date (SOURCE_DATE_EPOCH honoured), the
                    // package as the program that wrote it, and the loaded
                    // module's identification.
                    render::RecordHeader& h = data->header;
                    h.date_time = render::record_time(&h.date_from_environment);
                    h.tool = "tirsolek Python package";
                    h.tool_version = tool_version;
                    const refhost::Identification id = session.identification();
                    render::set_module_facts(&h, id.release, id.module_name, id.short_version, id.build_date,
                                             id.version_texts[15], id.version_texts[1]);
                    page = render::render_report_html(*data);
                }
            }
            if (!page) refuse(failure);
            return *page;
        },
        py::arg("session"), py::arg("plan"), py::arg("model"), py::arg("points"), py::arg("rows"), py::arg("x_max"),
        py::arg("digits"), py::arg("tool_version"), py::arg("standard"), py::arg("scheme"));

    m.def(
        "plan_compare",
        [](Session& session, std::vector<std::vector<double>> const& plan_values, py::tuple model_values, int points,
           double x_max) {
            plans::ComparisonRequest request;
            for (auto const& v : plan_values) request.plans.push_back(plan_of(v));
            request.model = model_of(model_values);
            request.points = points;
            request.x_max = x_max;
            plans::ComparisonFailure failure;
            std::optional<std::vector<plans::ComparedPlan>> compared;
            {
                py::gil_scoped_release unlocked;
                compared = plans::compare_plans(session.source(), request, &failure);
            }
            if (!compared)
                throw py::value_error("plan " + std::to_string(failure.plan + 1) + " (" +
                                      plans::plan_text(request.plans[failure.plan]) +
                                      "): " + plans::describe(failure.outcome));
            py::list out;
            for (plans::ComparedPlan const& c : *compared) {
                py::dict d;
                d["kind"] = std::holds_alternative<plans::DoublePlan>(c.plan) ? "double" : "single";
                d["risk_points"] = py::make_tuple(compared_risk(c.curve.producer, c.producer, request.model),
                                                  compared_risk(c.curve.consumer, c.consumer, request.model));
                d["aoql"] = aoql_dict(c.aoql, request.model);
                d["curve"] = measure_columns(c.table);
                out.append(d);
            }
            return out;
        },
        py::arg("session"), py::arg("plans"), py::arg("model"), py::arg("points"), py::arg("x_max"));

    m.def(
        "plan_max_asn",
        [](std::vector<double> const& plan_values, py::tuple model_values) {
            return plans::max_asn(double_plan_of(plan_values), model_of(model_values));
        },
        py::arg("plan"), py::arg("model"));

    m.def(
        "plan_svg",
        [](Session& session, std::vector<double> const& plan_values, py::tuple model_values, std::string const& kind,
           int points, double x_max) {
            const plans::DoublePlan plan = double_plan_of(plan_values);
            const plans::Model model = model_of(model_values);
            render::CurveKind curve_kind;
            if (!render::curve_kind(kind, &curve_kind)) throw py::value_error("curve takes oc, asn, aoq or ati");
            plans::Outcome failure;
            std::optional<std::string> svg;
            {
                py::gil_scoped_release unlocked;
                const auto curve = plans::compute_oc(session.source(), plan, model, points, x_max, &failure);
                if (curve) svg = answers::curve_svg(session.source(), plan, model, *curve, curve_kind, &failure);
            }
            if (!svg) refuse(failure);
            return *svg;
        },
        py::arg("session"), py::arg("plan"), py::arg("model"), py::arg("curve"), py::arg("points"), py::arg("x_max"));

    // The standard's tables: the lookup as probacc2 table --json writes it
    // (the record's JSON text itself, one home for its fields).
    m.def(
        "standard_plan_json",
        [](std::string const& lot_size, std::string const& level, std::string const& aql,
           std::string const& inspection) {
            return render::json_standard_plan(standard_plan_of(lot_size, level, aql, inspection), "");
        },
        py::arg("lot_size"), py::arg("level"), py::arg("aql"), py::arg("inspection"));

    m.def(
        "standard_reference_json",
        [](std::string const& reference) {
            const plans::StandardReference ref = answers::read_standard_reference(reference);
            if (!ref.request) throw py::value_error(ref.error);
            const plans::StandardLookup lookup = plans::look_up_standard_plan(*ref.request);
            if (!lookup.plan) throw py::value_error(lookup.error);
            return render::json_standard_plan(*lookup.plan, "");
        },
        py::arg("reference"));

    m.def(
        "standard_scheme",
        [](Session& session, std::string const& lot_size, std::string const& level, std::string const& aql,
           int points, double x_max) {
            const plans::StandardPlan cell = standard_plan_of(lot_size, level, aql, "");
            plans::SchemeOcCurve scheme;
            {
                py::gil_scoped_release unlocked;
                scheme = plans::scheme_oc_curve(cell.request, points, x_max, session.source());
            }
            if (!scheme.error.empty()) throw py::value_error(scheme.error);
            if (!scheme.failure.ok()) refuse(scheme.failure);
            plans::SchemeCurve const& c = scheme.table;
            py::dict out;
            out["lot_size"] = c.normal->request.lot_size;
            out["level"] = plans::level_name(c.normal->request.level);
            out["aql"] = c.normal->aql_label();
            out["code_letter"] = std::string(1, c.normal->letter);
            out["model"] = "binomial";
            out["edition"] = plans::edition_word(c.rules.edition);
            out["normal"] = scheme_plan_dict(*c.normal);
            out["tightened"] = scheme_plan_dict(*c.tightened);
            out["reduced"] = py::none();
            py::list curve;
            for (plans::SchemePoint const& pt : c.points) curve.append(scheme_point_dict(pt));
            out["curve"] = curve;
            out["at_aql"] = scheme.at_aql ? py::object(scheme_point_dict(*scheme.at_aql)) : py::object(py::none());
            return out;
        },
        py::arg("session"), py::arg("lot_size"), py::arg("level"), py::arg("aql"), py::arg("points"),
        py::arg("x_max"));

    m.def(
        "standard_acceptance",
        [](Session& session, std::string const& reference, py::tuple model_values,
           py::array_t<double, py::array::c_style | py::array::forcecast> xs) {
            const plans::StandardReference ref = answers::read_standard_reference(reference);
            if (!ref.request) throw py::value_error(ref.error);
            const plans::StandardLookup lookup = plans::look_up_standard_plan(*ref.request);
            if (!lookup.plan) throw py::value_error(lookup.error);
            const plans::Model model = model_of(model_values);
            const auto n = static_cast<py::ssize_t>(xs.size());
            py::array_t<double> pa(n), reinstate(n);
            double const* at = xs.data();
            double* to_pa = pa.mutable_data();
            double* to_reinstate = reinstate.mutable_data();
            plans::Outcome failure;
            bool ok = true;
            {
                py::gil_scoped_release unlocked;
                for (py::ssize_t i = 0; i < n && ok; ++i) {
                    const plans::TableAcceptance a = plans::table_plan_acceptance(*lookup.plan, model, at[i],
                                                                                  session.source());
                    ok = a.ok;
                    if (!ok) failure = a.failure;
                    to_pa[i] = a.pa;
                    to_reinstate[i] = a.reinstate;
                }
            }
            if (!ok) refuse(failure);
            py::dict out;
            out["pa"] = pa;
            out["reinstate"] = reinstate;
            return out;
        },
        py::arg("session"), py::arg("reference"), py::arg("model"), py::arg("xs"));

    m.def(
        "switching_next",
        [](std::vector<bool> const& accepted, std::string const& start) {
            plans::SwitchingState state;
            const auto first = plans::parse_inspection(start);
            if (!first || *first == plans::Inspection::reduced)
                throw py::value_error("start takes normal or tightened (reduced inspection is not modelled)");
            state.inspection = *first;
            py::list events;
            for (bool a : accepted) {
                if (const auto e = plans::record_lot(state, a)) {
                    py::dict d;
                    d["lot"] = e->lot;
                    d["from"] = plans::inspection_name(e->from);
                    d["to"] = plans::inspection_name(e->to);
                    d["discontinued"] = e->discontinued;
                    d["first_lot"] = e->first_lot;
                    d["window"] = e->window;
                    events.append(d);
                }
            }
            py::dict out;
            out["inspection"] = plans::inspection_name(state.inspection);
            out["lots"] = state.lots;
            out["run_start"] = state.run_start;
            out["events"] = events;
            return out;
        },
        py::arg("accepted"), py::arg("start"));
}

}  // namespace tirsolek_python
