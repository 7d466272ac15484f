#include "web/core/page_records.h"

#include "answers/assess.h"
#include "answers/compare.h"
#include "answers/design.h"
#include "answers/evaluate.h"
#include "answers/oc.h"
#include "answers/report.h"
#include "answers/scheme.h"
#include "answers/switch.h"
#include "answers/table.h"
#include <sstream>
#include "text/json_value.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "web/core/page_fields.h"

namespace page {

namespace {

using answers::RawRequest;
using answers::Result;
using text::JsonValue;

// A command's reader, answer and record, as the tool's cmd_<command> calls
// them; `output` is what the tool writes on standard output for the
// request's form (text, CSV or JSON), `exit_code` how it exits.
template <class Read, class Answer, class Value, class Output, class ExitCode>
std::string record_of(RawRequest const& raw, plans::AcceptanceSource& source, Read read, Answer answer, Value value,
                      Output output, ExitCode exit_code) {
    const auto request = read(raw);
    if (!request.ok()) return refused(request.refusal());
    const auto a = answer(source, *request);
    if (!a.ok()) return refused(a.refusal());
    const std::string record = text::write_json(value(*a));
    return "{\"ok\": true, \"exit_code\": " + std::to_string(exit_code(*a)) + ", \"record\": " + record +
           ", \"json\": " + text::json_string(record) + ", \"output\": " + text::json_string(output(*a, record)) +
           "}";
}

constexpr auto exit_ok = [](auto const&) { return int{answers::EXIT_OK}; };
constexpr auto exit_of = [](auto const& answer) { return answer.exit_code(); };

std::string evaluate_output(answers::EvaluateAnswer const& a, std::string const&) {
    return answers::evaluate_text(a) + "\n";
}
std::string oc_output(answers::OcAnswer const& a, std::string const& record) {
    switch (a.request.form) {
        case answers::Form::Csv: return answers::oc_csv(a);
        case answers::Form::Json: return record + "\n";
        case answers::Form::Text: break;
    }
    return answers::oc_text(a);
}
std::string assess_output(answers::AssessAnswer const& a, std::string const& record) {
    return a.request.form == answers::Form::Json ? record + "\n" : answers::assess_text(a);
}

std::string design_output(answers::DesignAnswer const& a, std::string const& record) {
    return a.request.form == answers::Form::Json ? record + "\n" : answers::design_text(a);
}

std::string table_output(answers::TableAnswer const& a, std::string const& record) {
    return a.request.form == answers::Form::Json ? record + "\n" : answers::table_text(a);
}

// The scheme: its cell judged first, as the tool judges it before it loads
// the module.
answers::Result<answers::SchemeAnswer> answer_scheme(plans::AcceptanceSource& source,
                                                    answers::SchemeRequest const& request) {
    if (auto no = answers::check_scheme_cell(source, request)) return *no;
    return answers::answer_scheme(source, request);
}
std::string scheme_output(answers::SchemeAnswer const& a, std::string const& record) {
    switch (a.request.form) {
        case answers::Form::Json: return record + "\n";
        case answers::Form::Csv: return answers::scheme_csv(a);
        case answers::Form::Text: break;
    }
    return answers::scheme_text(a);
}

// The switch: its lots from the field rows, the text of the file the tool
// reads (one lot a line); the other fields are the command's options.
answers::Result<answers::SwitchRequest> read_switch(RawRequest const& raw) {
    RawRequest options;
    options.command = raw.command;
    for (auto const& [name, value] : raw.fields())
        if (name != "rows") {
            if (value.kind == answers::RawValue::Kind::Flag) options.flag(name);
            else if (value.kind == answers::RawValue::Kind::Text) options.text(name, value.text);
            else if (value.kind == answers::RawValue::Kind::Number) options.number(name, value.number);
            else options.missing(name);
        }
    auto request = answers::read_switch(options);
    if (!request.ok()) return request;
    answers::RawValue const* rows = raw.find("rows");
    std::istringstream in(rows && rows->kind == answers::RawValue::Kind::Text ? rows->text : std::string());
    if (auto no = answers::read_lot_rows(in, &request->rows)) return *no;
    return request;
}
std::string switch_output(answers::SwitchAnswer const& a, std::string const& record) {
    return a.request.form == answers::Form::Json ? record + "\n" : answers::switch_text(a);
}

std::string compare_output(answers::CompareAnswer const& a, std::string const& record) {
    return a.request.json ? record + "\n" : answers::compare_text(a);
}

// The report's facts, with the page's record header (its date the field
// date, as the browser gives it); the page itself is not written.
struct ReportAnswer {
    render::ReportData data;
    answers::ReportRequest request;
};
answers::Result<ReportAnswer> answer_report(plans::AcceptanceSource& source, answers::ReportRequest const& request,
                                            RawRequest const& raw) {
    auto data = answers::answer_report(source, request);
    if (!data.ok()) return data.refusal();
    std::string date;
    if (auto const* v = raw.find("date"); v && v->kind == answers::RawValue::Kind::Text) date = v->text;
    data->header = page_record_header(date);
    return ReportAnswer{*data, request};
}
std::string report_output(ReportAnswer const& a, std::string const& record) {
    return a.request.json ? record + "\n" : answers::report_text(a.data, a.request.page_name);
}

}  // namespace

bool has_record(std::string const& command) {
    return command == "evaluate" || command == "oc" || command == "assess" || command == "compare" ||
           command == "report" || command == "design" || command == "table" ||
           command == "scheme" || command == "switch";
}

std::string record_answer(std::string const& command, RawRequest const& raw, plans::AcceptanceSource& source) {
    if (command == "evaluate")
        return record_of(raw, source, answers::read_evaluate, answers::answer_evaluate, answers::evaluate_value,
                         evaluate_output, exit_ok);
    if (command == "oc")
        return record_of(raw, source, answers::read_oc, answers::answer_oc, answers::oc_value, oc_output,
                         exit_ok);
    if (command == "assess")
        return record_of(raw, source, answers::read_assess, answers::answer_assess, answers::assess_value,
                         assess_output, exit_of);
    if (command == "table")
        return record_of(
            raw, source, answers::read_table,
            [](plans::AcceptanceSource&, answers::TableRequest const& r) { return answers::answer_table(r); },
            answers::table_value, table_output, exit_ok);
    if (command == "switch")
        return record_of(
            raw, source, read_switch,
            [](plans::AcceptanceSource&, answers::SwitchRequest const& r) { return answers::answer_switch(r); },
            answers::switch_value, switch_output, exit_ok);
    if (command == "scheme")
        return record_of(raw, source, answers::read_scheme, answer_scheme, answers::scheme_value, scheme_output,
                         exit_ok);
    if (command == "design")
        return record_of(raw, source, answers::read_design, answers::answer_design, answers::design_value,
                         design_output, exit_of);
    if (command == "compare")
        return record_of(raw, source, answers::read_compare, answers::answer_compare, answers::compare_value,
                         compare_output, exit_ok);
    if (command == "report")
        return record_of(
            raw, source, answers::read_report,
            [&raw](plans::AcceptanceSource& s, answers::ReportRequest const& r) { return answer_report(s, r, raw); },
            [](ReportAnswer const& a) { return answers::report_value(a.data, a.request); }, report_output, exit_ok);
    return refused(answers::Refusal{"unknown command " + text::quoted_input(command), {}, answers::EXIT_USAGE, true});
}

#define PAGE_STRING(x) #x
#define PAGE_VERSION_TEXT(a, b, c) PAGE_STRING(a) "." PAGE_STRING(b) "." PAGE_STRING(c)

render::RecordHeader page_record_header(std::string const& date) {
    render::RecordHeader h;
    h.date_time = date;
    h.tool_version = TIRSOLEK_VERSION " (the web page)";
    h.module_release = "none loaded: PROBACC2's own models, compiled into the page's WebAssembly core";
    h.module_version = "tirsolek " TIRSOLEK_VERSION;
    h.module_build = "WebAssembly (wasm32), emscripten " PAGE_VERSION_TEXT(__EMSCRIPTEN_major__, __EMSCRIPTEN_minor__,
                                                                            __EMSCRIPTEN_tiny__);
    return h;
}

std::string refused(answers::Refusal const& refusal) {
    std::string field = refusal.field;
    // A refused argument of the module is named by its position:
    // "argument 2 (r1) refused: ...".
    if (field.empty() && refusal.message.rfind("argument ", 0) == 0) {
        const std::size_t at = std::string("argument ").size();
        if (at < refusal.message.size() && refusal.message[at] >= '1' && refusal.message[at] <= '7' &&
            (at + 1 == refusal.message.size() || refusal.message[at + 1] == ' '))
            field = argument_field(refusal.message[at] - '0');
    }
    JsonValue v = JsonValue::object();
    v.add("ok", JsonValue::boolean(false));
    v.add("field", JsonValue::text(field));
    v.add("message", JsonValue::text(refusal.message));
    v.add("exit_code", JsonValue::whole(refusal.exit_code));
    // Whether the tool would point to the command's help.
    v.add("help", JsonValue::boolean(refusal.help));
    return text::write_json(v);
}

}  // namespace page
