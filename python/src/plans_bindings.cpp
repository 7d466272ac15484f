// The plan analysis for Python, every acceptance probability from the
// loaded module (the session's acceptance source). The commands of the
// answers layer go through it whole: answer() (python/src/answers_bindings.h)
// for oc, assess, design, compare, table and scheme, and here oc's picture
// and the report's page: the keyword values as a raw request, the
// command's reader, its answer, its record converted by python_value. What
// no command answers (the measures at given qualities, a single plan's
// grid, the AOQL, a table plan's acceptance, the next lot's inspection)
// reads its options through the layer's readers and writes its values with
// the layer's field writers. A refused or failed call raises ValueError in
// the tool's words.
#include "python/src/plans_bindings.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>

#include "answers/oc.h"
#include "answers/option_values.h"
#include "answers/plan_values.h"
#include "answers/readers.h"
#include "answers/report.h"
#include "answers/standard_reading.h"
#include "answers/switch.h"
#include "numeric/host_values.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/plan.h"
#include "plans/sampling_tables.h"
#include "plans/switching_scheme.h"
#include "plans/table_plan_acceptance.h"
#include "render/record_header.h"
#include "python/src/answers_bindings.h"
#include "text/numbers.h"

namespace py = pybind11;

namespace tirsolek_python {

namespace {

// A refusal as ValueError: its message, and where the message opens with
// the option's word as the tool spells it ("--max-calls takes ...") the
// keyword instead ("max_calls takes ...").
[[noreturn]] void raise_refusal(answers::Refusal const& refusal) {
    std::string message = refusal.message;
    if (!refusal.field.empty()) {
        const std::string word = answers::option_word(refusal.field);
        // The package's keyword where it is not the field's name.
        const std::string keyword = refusal.field == "max" ? "x_max" : refusal.field;
        if (message.compare(0, word.size(), word) == 0 && (message.size() == word.size() || message[word.size()] == ' '))
            message = keyword + message.substr(word.size());
    }
    throw py::value_error(message);
}

template <class T>
T const& value_or_raise(answers::Result<T> const& result) {
    if (!result.ok()) raise_refusal(result.refusal());
    return *result;
}

answers::RawRequest raw_request(py::dict const& fields, std::string const& command = {}) {
    return value_or_raise(raw_request_of(fields, command));
}

py::object to_python(text::JsonValue const& value) { return python_value(value); }

// Needs the interpreter lock, as it reads Python objects, so callers convert the model before they
// release it. A tuple with fewer than three entries raises IndexError.
plans::Model model_of(py::tuple const& m) {
    // (kind, N, rectify[, second]): kind 0 binomial, 1 lot-size; second the
    // lot-size model's second sample, "whole" or "remaining". The values
    // come from Model, whose fields went through the readers.
    plans::Model model;
    // Only 1 selects the lot-size model, and every other integer gives the binomial one. N and
    // rectify are read for both kinds, so the tuple has the same layout either way.
    model.kind = m[0].cast<int>() == 1 ? plans::ModelKind::LotSize : plans::ModelKind::Binomial;
    model.N = m[1].cast<double>();
    model.rectify = m[2].cast<double>();
    // The fourth entry is optional. Without it the size test stops the condition early and
    // model.second keeps its default.
    if (m.size() > 3 && !plans::second_draw_of(m[3].cast<std::string>(), &model.second))
        throw py::value_error("second_sample takes \"whole\" or \"remaining\"");
    return model;
}

// The length alone decides the kind of plan: 1, 4, 4, 50, 50 becomes a double plan with c1 = 1, r1
// = 4, c2 = 4 and n1 = n2 = 50, while 50, 1 becomes a single plan with n = 50 and c = 1. The
// numbers themselves are not examined here.
plans::Plan plan_of(std::vector<double> const& v) {
    if (v.size() == 5) return plans::DoublePlan{v[0], v[1], v[2], v[3], v[4]};
    if (v.size() == 2) return plans::SinglePlan{v[0], v[1]};
    throw py::value_error("a plan has five numbers (c1, r1, c2, n1, n2) or two (n, c)");
}

// For the bindings whose calculation exists for double plans only. A two-number plan, which
// plan_of would take, is refused here.
plans::DoublePlan double_plan_of(std::vector<double> const& v) {
    if (v.size() != 5) throw py::value_error("a double plan has five numbers (c1, r1, c2, n1, n2)");
    return {v[0], v[1], v[2], v[3], v[4]};
}

// Ends a binding with the failure its calculation filled in. Being noreturn, it lets callers
// dereference their optional on the next line. It is called after the lock is back.
[[noreturn]] void refuse(plans::Outcome const& failure) { throw py::value_error(plans::describe(failure)); }

constexpr int SHORTEST = text::DIGITS_SHORTEST;

py::object aoql_dict(std::optional<plans::Aoql> const& a, plans::Model const& model) {
    return to_python(answers::aoql_value(model, a, SHORTEST));
}

// The range of a count option, by its field.
answers::CountRange count_range(std::string const& field) {
    static const std::pair<char const*, answers::CountRange> RANGES[] = {
        {"lot", answers::LOT_RANGE},         {"rectify", answers::LOT_RANGE},       {"points", answers::POINTS_RANGE},
        {"digits", answers::DIGITS_RANGE},   {"max_c", answers::MAX_C_RANGE},       {"max_calls", answers::MAX_CALLS_RANGE},
        {"threads", answers::THREADS_RANGE},
    };
    for (auto const& [name, range] : RANGES)
        if (field == name) return range;
    throw py::value_error("no count option " + field);
}

// Rows of measures as columns: x, pa, pa1, pa2, p2, pr1, asn,
// asn_curtailed, aoq, aoq_left, ati.
py::dict measure_columns(std::vector<plans::Measures> const& rows) {
    const auto n = static_cast<py::ssize_t>(rows.size());
    // names and fields run in parallel: entry 1 is "pa" in one and &Measures::pa in the other. A
    // new measure must go into both at the same position, because the loop takes its length from
    // names alone.
    char const* names[] = {"x", "pa", "pa1", "pa2", "p2", "pr1", "asn", "asn_curtailed", "aoq", "aoq_left", "ati"};
    double plans::Measures::*fields[] = {&plans::Measures::x,   &plans::Measures::pa,  &plans::Measures::pa1,
                                         &plans::Measures::pa2, &plans::Measures::p2,  &plans::Measures::pr1,
                                         &plans::Measures::asn, &plans::Measures::asn_curtailed,
                                         &plans::Measures::aoq, &plans::Measures::aoq_left, &plans::Measures::ati};
    py::dict out;
    for (std::size_t k = 0; k < std::size(names); ++k) {
        // Each measure gets its own array. With no rows the arrays have length zero, but all the
        // keys are still there. The rectification columns are also written for every model, unlike
        // in measures_dict.
        py::array_t<double> column(n);
        double* to = column.mutable_data();
        for (py::ssize_t i = 0; i < n; ++i) to[i] = rows[static_cast<std::size_t>(i)].*fields[k];
        out[names[k]] = column;
    }
    return out;
}

// The fields of a raw request from the Python half, and the one command
// the record comes from.
using Fields = py::dict;

}  // namespace

void add_plan_bindings(py::module_& m) {
    // A refusal of answer() (a dict of message and field) as ValueError.
    m.def(
        "raise_refusal",
        [](py::dict refusal) {
            raise_refusal(answers::Refusal{refusal["message"].cast<std::string>(), refusal["field"].cast<std::string>(),
                                           answers::EXIT_USAGE, false});
        },
        py::arg("refusal"));

    // switch's record: the options as its reader reads them, the lots a
    // list of results (True accepted) or of the defectives found ([x1] or
    // [x1, x2]), lot k (1-based) named "k".
    m.def(
        "switch_record",
        [](Fields const& fields, py::list lots) {
            answers::SwitchRequest request = value_or_raise(answers::read_switch(raw_request(fields, "switch")));
            int line = 0;
            for (py::handle lot : lots) {
                answers::LotRow row;
                row.line = ++line;
                row.id = std::to_string(line);
                if (PyBool_Check(lot.ptr()))
                    row.accepted = lot.ptr() == Py_True;
                else
                    row.counts = lot.cast<std::vector<long long>>();
                request.rows.push_back(std::move(row));
            }
            return to_python(answers::switch_value(value_or_raise(answers::answer_switch(request))));
        },
        py::arg("fields"), py::arg("lots"));

    // oc's picture: the SVG text of the curve the fields ask for.
    m.def(
        "oc_picture",
        [](Session& session, Fields const& fields) {
            const answers::OcRequest request = value_or_raise(answers::read_oc(raw_request(fields, "oc")));
            std::optional<answers::Result<answers::OcAnswer>> a;
            {
                py::gil_scoped_release unlocked;
                a = answers::answer_oc(session.source(), request);
            }
            return value_or_raise(*a).svg;
        },
        py::arg("session"), py::arg("fields"));

    // The report's page through the answers layer, its record naming the
    // package as the program that wrote it; standard is a table reference
    // (LOT:LEVEL:AQL[:INSPECTION]) or "".
    m.def(
        "report_page",
        [](Session& session, Fields const& fields, std::string const& standard, std::string const& tool_version) {
            answers::ReportRequest request = value_or_raise(answers::read_report(raw_request(fields, "report")));
            if (!standard.empty()) {
                const plans::StandardReference ref = answers::read_standard_reference(standard);
                if (!ref.request) throw py::value_error(ref.error);
                const plans::StandardLookup lookup = plans::look_up_standard_plan(*ref.request);
                if (!lookup.plan) throw py::value_error(lookup.error);
                request.standard = lookup.plan;
            }
            std::optional<answers::Result<render::ReportData>> data;
            std::string page;
            {
                py::gil_scoped_release unlocked;
                data = answers::answer_report(session.source(), request);
                if (data->ok()) {
                    // The record: the date (SOURCE_DATE_EPOCH honoured), the
                    // package as the program that wrote it, and the loaded
                    // module's identification.
                    render::RecordHeader& h = (**data).header;
                    h.date_time = render::record_time(&h.date_from_environment);
                    h.tool = "tirsolek Python package";
                    h.tool_version = tool_version;
                    const refhost::Identification id = session.identification();
                    render::set_module_facts(&h, id.release, id.module_name, id.short_version, id.build_date,
                                             id.version_texts[15], id.version_texts[1]);
                    page = answers::report_html(**data);
                }
            }
            value_or_raise(*data);
            return page;
        },
        py::arg("session"), py::arg("fields"), py::arg("standard"), py::arg("tool_version"));

    // A plan's numbers as the module takes them: a double plan judged by
    // the module, a single plan by the same rules; their whole parts.
    m.def(
        "judge_plan",
        [](Session& session, Fields const& fields) {
            const answers::RawRequest raw = raw_request(fields);
            if (raw.has("n")) {
                plans::Plan plan = plans::SinglePlan{};
                auto& single = std::get<plans::SinglePlan>(plan);
                if (auto r = answers::read_argument(raw, "n", 1, 2, &single.n)) raise_refusal(*r);
                if (auto r = answers::read_argument(raw, "c", 2, 2, &single.c)) raise_refusal(*r);
                if (auto r = answers::judge_plan(session.source(), &plan)) raise_refusal(*r);
                single = std::get<plans::SinglePlan>(plan);
                return py::make_tuple(single.n, single.c);
            }
            plans::DoublePlan plan;
            if (auto r = answers::read_plan_numbers(raw, &plan)) raise_refusal(*r);
            if (auto r = answers::judge_plan(session.source(), &plan)) raise_refusal(*r);
            return py::make_tuple(plan.c1, plan.r1, plan.c2, plan.n1, plan.n2);
        },
        py::arg("session"), py::arg("fields"));

    // A count option read as every front end reads it: its value, or the
    // refusal in the tool's words.
    m.def(
        "read_count",
        [](std::string const& field, py::object value) {
            py::dict fields;
            fields[py::str(field)] = value;
            double v = 0;
            if (auto r = answers::read_count(raw_request(fields), field, count_range(field), &v)) raise_refusal(*r);
            return v;
        },
        py::arg("field"), py::arg("value"));

    // Every measure at the qualities xs. An element the module refuses (a
    // missing or NaN quality, p above 1, ...) gives NaN measures and its
    // status, as probacc2 gives NaN there; "refusal" is the first one's
    // words ("" when none), at "refused_at".
    m.def(
        "plan_measures",
        [](Session& session, std::vector<double> const& plan_values, py::tuple model_values,
           py::array_t<double, py::array::c_style | py::array::forcecast> xs) {
            const plans::Plan plan = plan_of(plan_values);
            const plans::Model model = model_of(model_values);
            if (auto r = answers::check_lot_holds(plan, model)) raise_refusal(*r);
            const auto n = static_cast<std::size_t>(xs.size());
            double const* at = xs.data();
            std::vector<plans::Measures> rows(n);
            py::array_t<std::int32_t> status(static_cast<py::ssize_t>(n));
            std::int32_t* to_status = status.mutable_data();
            std::string refusal;
            py::ssize_t refused_at = -1;
            {
                py::gil_scoped_release unlocked;
                const double nan = std::numeric_limits<double>::quiet_NaN();
                for (std::size_t i = 0; i < n; ++i) {
                    plans::Outcome failure;
                    std::optional<std::vector<plans::Measures>> row;
                    if (std::holds_alternative<plans::SinglePlan>(plan) && !std::isfinite(at[i])) {
                        failure.kind = plans::OutcomeKind::Bad;
                        failure.status = STATUS_BAD_ARGUMENT;
                        failure.reason = "the quality is missing or not finite";
                    } else {
                        row = plans::measures_over(session.source(), plan, model, {at[i]}, &failure);
                    }
                    to_status[i] = row ? STATUS_OK : failure.status;
                    if (row) {
                        rows[i] = row->front();
                        continue;
                    }
                    plans::Measures& m = rows[i];
                    m.x = at[i];
                    for (double* v : {&m.pa, &m.pa1, &m.pa2, &m.p2, &m.pr1, &m.asn, &m.asn_curtailed, &m.aoq,
                                      &m.aoq_left, &m.ati})
                        *v = nan;
                    if (refused_at < 0) {
                        refused_at = static_cast<py::ssize_t>(i);
                        refusal = plans::describe(failure);
                    }
                }
            }
            py::dict out = measure_columns(rows);
            out["status"] = status;
            out["refusal"] = refusal;
            out["refused_at"] = refused_at;
            return out;
        },
        py::arg("session"), py::arg("plan"), py::arg("model"), py::arg("xs"));

    // A single plan's grid and risk points, as oc gives a double plan's.
    m.def(
        "single_plan_curve",
        [](std::vector<double> const& plan_values, py::tuple model_values, int points, double x_max) {
            const plans::SinglePlan single = std::get<plans::SinglePlan>(plan_of(plan_values));
            const plans::Model model = model_of(model_values);
            const plans::OcCurve curve = plans::acceptance_curve(
                [&](double x) { return plans::single_plan_pa(single, model, x); }, model, points, x_max);
            std::vector<double> table;
            for (plans::OcPoint const& p : curve.table) table.push_back(p.x);
            py::dict out;
            out["x"] = table;
            out["risk_points"] = to_python(answers::risk_points_value(curve, model, SHORTEST));
            return out;
        },
        py::arg("plan"), py::arg("model"), py::arg("points"), py::arg("x_max"));

    m.def(
        "plan_aoql",
        [](Session& session, std::vector<double> const& plan_values, py::tuple model_values) -> py::object {
            const plans::Plan plan = plan_of(plan_values);
            const plans::Model model = model_of(model_values);
            if (!model.rectifying()) return py::none();
            if (auto r = answers::check_lot_holds(plan, model)) raise_refusal(*r);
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
        "plan_max_asn",
        [](std::vector<double> const& plan_values, py::tuple model_values) {
            const plans::DoublePlan plan = double_plan_of(plan_values);
            const plans::Model model = model_of(model_values);
            if (auto r = answers::check_lot_holds(plan, model)) raise_refusal(*r);
            return plans::max_asn(plan, model);
        },
        py::arg("plan"), py::arg("model"));

    // The standard's tables: the lookup's record, as probacc2 table --json
    // writes it.
    m.def(
        "standard_reference_record",
        [](std::string const& reference) {
            const plans::StandardReference ref = answers::read_standard_reference(reference);
            if (!ref.request) throw py::value_error(ref.error);
            const plans::StandardLookup lookup = plans::look_up_standard_plan(*ref.request);
            if (!lookup.plan) throw py::value_error(lookup.error);
            return to_python(answers::standard_value(*lookup.plan));
        },
        py::arg("reference"));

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
            py::array_t<std::int32_t> status(n);
            double const* at = xs.data();
            double* to_pa = pa.mutable_data();
            double* to_reinstate = reinstate.mutable_data();
            std::int32_t* to_status = status.mutable_data();
            // A refused quality (the call's sixth argument) gives NaN there,
            // as probacc2 does; any other refusal (the plan, the lot) is the
            // request's and raises.
            std::optional<plans::Outcome> refused_request;
            std::string refusal;
            py::ssize_t refused_at = -1;
            {
                py::gil_scoped_release unlocked;
                for (py::ssize_t i = 0; i < n && !refused_request; ++i) {
                    const plans::TableAcceptance a = plans::table_plan_acceptance(*lookup.plan, model, at[i],
                                                                                  session.source());
                    to_pa[i] = a.ok ? a.pa : std::numeric_limits<double>::quiet_NaN();
                    to_reinstate[i] = a.ok ? a.reinstate : std::numeric_limits<double>::quiet_NaN();
                    to_status[i] = a.ok ? STATUS_OK : a.failure.status;
                    if (a.ok) continue;
                    if (a.failure.position != 6) refused_request = a.failure;
                    if (refused_at < 0) {
                        refused_at = i;
                        refusal = plans::describe(a.failure);
                    }
                }
            }
            if (refused_request) refuse(*refused_request);
            py::dict out;
            out["pa"] = pa;
            out["reinstate"] = reinstate;
            out["status"] = status;
            out["refusal"] = refusal;
            out["refused_at"] = refused_at;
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
