// The page's requests: one C entry, tk_request, that takes a command and
// the fields as the user typed them and answers in JSON. Each view turns
// its fields into the answers layer's raw request of the tool's command
// and goes through that command's reader and answer, so it reads, refuses
// and records as the tool does; the record comes with what the view shows
// of it (words, tables, pictures drawn by render/). The acceptance
// probabilities come from PROBACC2's own models in this process
// (plans::InProcessSource), the same bits the module gives.
//
// Commands:
//   plan         the oc command's record of the plan, the measures at a
//                quality and the curves: c1 r1 c2 n1 n2 model lot rectify
//                quality
//   assess       the assess command's record: the plan's fields and aql
//                alpha ltpd beta
//   design-check the design's fields alone, read and judged
//   design       the design command's record (the least-ASN double plan and
//                the smallest single plan): aql alpha ltpd beta n2 r1
//                objective lot max_calls
//   design-search the double plan's search alone, as bench/bench_design.cpp
//                times it natively (bench/bench_web.mjs times it here)
//   compare      several plans on one OC and ASN plot: plans (c1,r1,c2,n1,n2
//                or n,c, ';' between them) lot
//   report       the HTML report of the plan (with aql ... beta when given),
//                its record dated by the field date (the browser's clock)
//   lookup       the standard's plan for a lot: lot level aql (in percent)
//                inspection
//   record <command>  the tool's record of evaluate, oc, assess, compare or
//                report from the command's own fields (web/core/page_records.h)
// Answers: {"ok": true, ...}; {"ok": false, "field": name, "message": why,
// "exit_code": n, "help": b} for a field the tool would refuse or an
// argument the module refuses; {"ok": false, "message": why} otherwise.
#include <emscripten.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "answers/assess.h"
#include "answers/compare.h"
#include "answers/design.h"
#include "answers/evaluate.h"
#include "answers/oc.h"
#include "answers/pictures.h"
#include "answers/readers.h"
#include "answers/report.h"
#include "answers/table.h"
#include "answers/standard_reading.h"
#include "plans/compare.h"
#include "plans/design.h"
#include "plans/in_process_source.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/outcome.h"
#include "plans/plan.h"
#include "plans/sampling_tables.h"
#include "render/curve_pictures.h"
#include "render/html_report.h"
#include "render/plan_csv.h"
#include "render/plan_json.h"
#include "render/plan_words.h"
#include "render/standard_plan_text.h"
#include "render/svg_plot.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "web/core/page_fields.h"
#include "web/core/page_records.h"
#include "web/core/page_report.h"

// The search's progress, to the page's worker (Module.onProgress).
EM_JS(void, page_progress, (double calls, double c1, double r1, double c2), {
    if (Module["onProgress"]) Module["onProgress"](calls, c1, r1, c2);
});

namespace page {

namespace {

using namespace plans;
using render::CurveKind;
using render::ReportData;
using text::json_number;
using text::json_string;
using text::probability_text;
using text::shortest;

constexpr int DIGITS = 6;  // the values shown, as the report shows them
constexpr long long PROGRESS_EVERY = 1 << 14;

// PROBACC2 in this process, telling the page how far a search has come.
class ProgressSource final : public AcceptanceSource {
public:
    using AcceptanceSource::evaluate;
    Outcome evaluate(double const* args, int count) override {
        if (++calls_ % PROGRESS_EVERY == 0) page_progress(static_cast<double>(calls_), args[0], args[1], args[2]);
        return inner_.evaluate(args, count);
    }

private:
    InProcessSource inner_;
    long long calls_ = 0;
};

// ---- JSON ----------------------------------------------------------------

struct Json {
    std::string s = "{\"ok\": true";
    Json& raw(char const* key, std::string const& value) {
        s += ", " + json_string(key) + ": " + value;
        return *this;
    }
    Json& str(char const* key, std::string const& value) { return raw(key, json_string(value)); }
    Json& num(char const* key, double value) { return raw(key, json_number(value)); }
    std::string done() { return s + "}"; }
};

std::string array(std::vector<std::string> const& items) {
    std::string s = "[";
    for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + items[i];
    return s + "]";
}

std::string strings(std::vector<std::string> const& items) { return json_strings(items); }

using page::refused;

std::string refused(FieldError const& e) {
    return "{\"ok\": false, \"field\": " + json_string(e.field) + ", \"message\": " + json_string(e.message) + "}";
}

// A refused or failed PROBACC2 call: at the field of the argument the module
// names, with its reason.
std::string refused(Outcome const& failure) {
    return refused(FieldError{argument_field(failure.position), refusal_text(failure)});
}

std::string failed(std::string const& message) {
    return "{\"ok\": false, \"message\": " + json_string(message) + "}";
}

// ---- The plan at a quality -----------------------------------------------

std::string value_text(double v) { return std::isfinite(v) ? probability_text(v, DIGITS) : "—"; }

std::string measure_rows(Measures const& m, Model const& model) {
    std::vector<std::string> rows;
    auto row = [&](char const* name, double v, char const* meaning) {
        rows.push_back(strings({name, value_text(v), meaning}));
    };
    row("Pa", m.pa, "P(accept): the lot is accepted");
    row("Pa1", m.pa1, "accepted on the first sample");
    row("Pa2", m.pa2, "accepted after the second sample");
    row("P2", m.p2, "a second sample is drawn");
    row("ASN", m.asn, "average sample number (items)");
    if (model.rectifying()) {
        row("AOQ", m.aoq, "average outgoing quality");
        row("ATI", m.ati, "average total inspection (items)");
    }
    return array(rows);
}

// The curve's measure as its table heads it.
char const* measure_heading(CurveKind kind) {
    switch (kind) {
    case CurveKind::Oc: return "P(accept)";
    case CurveKind::Asn: return "ASN";
    case CurveKind::Aoq: return "AOQ";
    case CurveKind::Ati: return "ATI";
    }
    return "";
}

std::string curve_json(render::CurvePicture const& picture, ReportData const& d) {
    Model const& model = d.model;
    render::Plot plot = render::curve_plot(d.plan, model, picture);
    plot.standalone = false;
    const std::string inline_svg = render::render_plot_svg(plot);
    plot.standalone = true;
    const std::string file_svg = render::render_plot_svg(plot);
    std::vector<std::string> points, texts;
    for (render::PlotPoint const& p : picture.points) {
        points.push_back("[" + json_number(p.x) + ", " + json_number(p.y) + "]");
        texts.push_back(strings({render::quality_text(model, p.x, DIGITS), value_text(p.y)}));
    }
    std::vector<std::vector<std::string>> rows;
    for (Measures const& m : d.table)
        rows.push_back({render::quality_text(model, m.x, DIGITS), value_text(render::measure_of(m, picture.kind))});
    const std::string name = render::curve_name(picture.kind);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    return Json()
        .str("kind", name)
        .str("short", upper)
        .str("title", plot.title)
        .str("caption", plot.subtitle)
        .str("svg", inline_svg)
        .str("file_svg", file_svg)
        .str("curve_id", name + "-curve")
        .raw("points", array(points))
        .raw("point_texts", array(texts))
        .raw("names", strings({model.quality_name(), measure_heading(picture.kind)}))
        .raw("table", json_table({model.quality_name(), measure_heading(picture.kind)}, rows))
        .done();
}

// The model's word of the plan view: binomial (the default) or lot.
std::optional<FieldError> check_model_word(Request const& r) {
    const std::string kind = r.field("model");
    if (kind.empty() || kind == "binomial" || kind == "lot") return std::nullopt;
    return FieldError{"model", "the model is binomial or lot (here " + text::quoted_input(kind) + ")"};
}

// The quality of the plan view as the module takes it: judged with the
// plan (already judged) by one PROBACC2 call, D's whole part in the lot
// model. A refusal names the quality field.
std::optional<std::string> read_page_quality(Request const& r, AcceptanceSource& source, DoublePlan const& plan,
                                             Model const& model, double* x) {
    answers::RawRequest raw;
    raw.text("quality", r.field("quality"));
    const bool lot = model.lot_size_model();
    answers::EvaluateRequest e;
    e.args = probacc2_arguments(plan, model, 0);
    if (auto no = answers::read_argument(raw, "quality", 6, lot ? 7 : 6, &e.args[5])) return refused(*no);
    const auto judged = answers::answer_evaluate(source, e);
    if (!judged.ok()) return refused(judged.refusal());
    *x = judged->args[5];
    return std::nullopt;
}

// The plan view: the oc command's record of the plan (the numbers the
// module used, its curve table, risk points and AOQL), the measures at the
// quality, and the curves' pictures.
std::string plan_answer(Request const& r) {
    if (auto e = check_model_word(r)) return refused(*e);
    const auto request = answers::read_oc(plan_raw_request(r));
    if (!request.ok()) return refused(request.refusal());
    ProgressSource source;
    // The plan and the quality first: what the module refuses is reported
    // at its field before any curve is drawn.
    DoublePlan plan = request->plan;
    Model const& model = request->model;
    if (auto no = answers::judge_plan(source, &plan)) return refused(*no);
    if (auto no = answers::check_lot_holds(plan, model)) return refused(*no);
    double x = 0;
    if (auto no = read_page_quality(r, source, plan, model, &x)) return *no;
    const auto oc = answers::answer_oc(source, *request);
    if (!oc.ok()) return refused(oc.refusal());
    Outcome failure;
    const auto at = double_plan_measures(source, plan, model, x, &failure);
    if (!at) return refused(failure);
    const auto d = answers::gather_report(source, plan, model, DEFAULT_POINTS, 0, std::nullopt, DIGITS, &failure);
    if (!d) return refused(failure);
    std::vector<std::string> curves;
    for (render::CurvePicture const& picture : d->pictures) curves.push_back(curve_json(picture, *d));
    const text::JsonValue record = answers::oc_value(*oc);
    return Json()
        .raw("record", text::write_json(record))
        .str("record_json", text::write_json(record) + "\n")
        .str("plan_text", plan_text(plan, model))
        .str("words", render::plan_in_words(plan, model))
        .str("quality_name", model.quality_name())
        .raw("at", "{\"quality\": " + json_string(render::quality_text(model, x, DIGITS)) +
                       ", \"rows\": " + measure_rows(*at, model) + "}")
        .raw("curves", array(curves))
        .str("csv", answers::oc_csv(*oc))
        .raw("risk_points", text::write_json(*record.find("risk_points")))
        .raw("aoql", text::write_json(*record.find("aoql")))
        .str("aoql_line", render::aoql_line(model, oc->aoql, DIGITS))
        .done();
}

// ---- Assess -----------------------------------------------------------------

// The assess command's fields from the page's: the plan view's and the two
// points (alpha and beta the tool's defaults when empty).
answers::RawRequest assess_raw_request(Request const& r) {
    answers::RawRequest raw = plan_raw_request(r);
    for (char const* name : {"aql", "ltpd"}) raw.text(name, r.field(name));
    for (char const* name : {"alpha", "beta"})
        if (r.has(name)) raw.text(name, r.field(name));
    return raw;
}

std::string assess_answer(Request const& r) {
    if (auto e = check_model_word(r)) return refused(*e);
    const auto request = answers::read_assess(assess_raw_request(r));
    if (!request.ok()) return refused(request.refusal());
    ProgressSource source;
    const auto a = answers::answer_assess(source, *request);
    if (!a.ok()) return refused(a.refusal());
    DesignRequest const& points = a->request.points;
    return Json()
        .raw("record", text::write_json(answers::assess_value(*a)))
        .raw("met", a->assessment.met() ? "true" : "false")
        .str("verdict", assessment_words(points, a->assessment))
        .raw("table", assessment_table(points, a->assessment))
        .done();
}

// ---- Design -----------------------------------------------------------------

// The design form's fields as the design command's: the two points, the
// space (n2, r1), the objective (the command's minimise), the lot and the
// budget of calls.
answers::RawRequest design_raw_request(Request const& r) {
    answers::RawRequest raw;
    raw.command = "design";
    for (char const* name : {"aql", "ltpd"}) raw.text(name, r.field(name));
    for (char const* name : {"alpha", "beta", "n2", "r1", "lot", "max_calls"})
        if (r.has(name)) raw.text(name, r.field(name));
    if (r.has("objective")) raw.text("minimise", r.field("objective"));
    raw.flag("json");
    return raw;
}

// The design's reading, its refusal at the form's field.
answers::Result<answers::DesignRequest> read_page_design(Request const& r) {
    auto request = answers::read_design(design_raw_request(r));
    if (!request.ok()) {
        answers::Refusal no = request.refusal();
        if (no.field == "minimise") no.field = "objective";
        return no;
    }
    return request;
}

std::string design_check(Request const& r) {
    const auto request = read_page_design(r);
    if (!request.ok()) return refused(request.refusal());
    return Json().num("max_c", request->search.max_c).done();
}

std::string design_answer(Request const& r) {
    const auto request = read_page_design(r);
    if (!request.ok()) return refused(request.refusal());
    ProgressSource source;
    const auto d = answers::answer_design(source, *request);
    if (!d.ok()) return refused(d.refusal());
    // The design command's record, and its members the page shows.
    const text::JsonValue record = answers::design_value(*d);
    Json out;
    out.raw("record", text::write_json(record));
    for (char const* name : {"found", "complete", "evaluations", "aql", "ltpd", "single"})
        if (text::JsonValue const* v = record.find(name)) out.raw(name, text::write_json(*v));
    std::optional<Assessment> a;
    if (d->found.found) {
        a = d->assessment;
        out.raw("double", text::write_json(*record.find("plan")));
        out.raw("table", design_table(d->found, *a, d->single));
    }
    out.raw("lines", strings(design_lines(request->search, d->found, a, d->single)));
    return out.done();
}

std::string design_search(Request const& r) {
    const auto request = read_page_design(r);
    if (!request.ok()) return refused(request.refusal());
    InProcessSource source;
    Outcome failure;
    const auto found = design_double(source, request->search, &failure);
    if (!found) return refused(failure);
    return Json().raw("found", found->found ? "true" : "false").num("evaluations", static_cast<double>(found->evaluations)).done();
}

// ---- Compare ----------------------------------------------------------------

std::string compare_answer(Request const& r) {
    // The plans of the form, one a line (';' between them here), as the
    // compare command's words plan1, plan2, ...; the lot size as its lot.
    answers::RawRequest raw;
    raw.command = "compare";
    const std::string list = r.field("plans");
    std::size_t from = 0;
    int count = 0;
    while (from <= list.size()) {
        std::size_t end = list.find(';', from);
        if (end == std::string::npos) end = list.size();
        const std::string word = list.substr(from, end - from);
        from = end + 1;
        if (word.find_first_not_of(" \t") == std::string::npos) continue;
        raw.text("plan" + std::to_string(++count), word);
    }
    if (count == 0) return refused(FieldError{"plans", "give one plan or more: c1,r1,c2,n1,n2 or n,c"});
    if (r.has("lot")) raw.text("lot", r.field("lot"));
    raw.flag("asn");
    const auto request = answers::read_compare(raw);
    // Every plan is a line of the one field plans.
    auto at_plans = [](answers::Refusal no) {
        if (no.field.rfind("plan", 0) == 0 || no.field.empty()) no.field = "plans";
        return no;
    };
    if (!request.ok()) return refused(at_plans(request.refusal()));
    ProgressSource source;
    const auto answer = answers::answer_compare(source, *request);
    if (!answer.ok()) return refused(at_plans(answer.refusal()));
    Model const& model = answer->request.model;
    std::vector<plans::ComparedPlan> const& compared = answer->plans;
    const std::vector<render::Plot> pictures = render::compare_plots(compared, model, true);
    std::vector<std::string> curves;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        render::Plot const& plot = pictures[k];
        const CurveKind kind = k == 0 ? CurveKind::Oc : CurveKind::Asn;
        render::Plot inline_plot = plot;
        inline_plot.standalone = false;
        render::Plot file_plot = plot;
        file_plot.standalone = true;
        std::string upper = render::curve_name(kind);
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        curves.push_back(Json()
                             .str("kind", render::curve_name(kind))
                             .str("short", upper)
                             .str("title", plot.title)
                             .str("caption", plot.subtitle)
                             .str("svg", render::render_plot_svg(inline_plot))
                             .str("file_svg", render::render_plot_svg(file_plot))
                             .done());
    }
    return Json().raw("curves", array(curves)).done();
}

// ---- Report -----------------------------------------------------------------


std::string report_answer(Request const& r) {
    if (auto e = check_model_word(r)) return refused(*e);
    answers::RawRequest raw = plan_raw_request(r);
    if (r.has("aql") || r.has("ltpd")) {
        for (char const* name : {"aql", "ltpd"}) raw.text(name, r.field(name));
        for (char const* name : {"alpha", "beta"})
            if (r.has(name)) raw.text(name, r.field(name));
    }
    // The page is handed to the browser to save; the record names no file.
    raw.text("html", "report.html");
    const auto request = answers::read_report(raw);
    if (!request.ok()) return refused(request.refusal());
    ProgressSource source;
    auto d = answers::answer_report(source, *request);
    if (!d.ok()) return refused(d.refusal());
    d->header = page_record_header(r.field("date"));
    return Json().str("html", answers::report_html(*d)).done();
}

// ---- The standard's tables -----------------------------------------------

std::string lookup_answer(Request const& r) {
    // The table command's fields: the page's lot is its lot size.
    answers::RawRequest raw;
    raw.command = "table";
    raw.text("lot_size", r.field("lot"));
    raw.text("aql", r.field("aql"));
    for (char const* name : {"level", "inspection"})
        if (r.has(name)) raw.text(name, r.field(name));
    raw.flag("json");
    // The refusal at the form's field: the reader names the cell's part it
    // refuses first ("the lot size must ...", "AQL 7 is not a column ...").
    auto at_form = [](answers::Refusal no) {
        if (no.field == "lot_size") no.field = "lot";
        for (auto const& [start, name] : {std::pair{"the lot size", "lot"}, std::pair{"the inspection level", "level"},
                                          std::pair{"the AQL", "aql"}, std::pair{"AQL ", "aql"},
                                          std::pair{"the inspection", "inspection"}})
            if (no.field.empty() && no.message.rfind(start, 0) == 0) no.field = name;
        if (no.field.empty()) no.field = "aql";  // a cell the tables do not hold
        return no;
    };
    const auto request = answers::read_table(raw);
    if (!request.ok()) return refused(at_form(request.refusal()));
    const auto found = answers::answer_table(*request);
    if (!found.ok()) return refused(at_form(found.refusal()));
    StandardPlan const& p = found->plan;
    const text::JsonValue record = answers::table_value(*found);
    Json out;
    out.raw("record", text::write_json(record));
    out.str("reference", p.reference()).str("lines", render::standard_plan_lines(p));
    // The five numbers of the other views: c1 = Ac1, r1 = Re1, c2 = Ac2.
    if (text::JsonValue const* five = record.find("five_numbers"); five && !five->is_null())
        out.raw("double", text::write_json(*five));
    return out.done();
}

std::string answer(Request const& r) {
    if (r.command.rfind("record ", 0) == 0) {
        ProgressSource source;
        return record_answer(r.command.substr(7), raw_request(r), source);
    }
    if (r.command == "plan") return plan_answer(r);
    if (r.command == "assess") return assess_answer(r);
    if (r.command == "design-check") return design_check(r);
    if (r.command == "design") return design_answer(r);
    if (r.command == "design-search") return design_search(r);
    if (r.command == "compare") return compare_answer(r);
    if (r.command == "report") return report_answer(r);
    if (r.command == "lookup") return lookup_answer(r);
    return failed("unknown request " + text::quoted_input(r.command));
}

}  // namespace

}  // namespace page

extern "C" {

// The answer to a request (see above), valid until the next call.
__attribute__((used)) char const* tk_request(char const* text) {
    static std::string last;
    last = page::answer(page::parse_request(text));
    return last.c_str();
}

}  // extern "C"
