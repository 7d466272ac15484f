#include "web/core/page_records.h"

#include "answers/assess.h"
#include "answers/evaluate.h"
#include "answers/oc.h"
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
// them.
template <class Read, class Answer, class Value, class ExitCode>
std::string record_of(RawRequest const& raw, plans::AcceptanceSource& source, Read read, Answer answer, Value value,
                      ExitCode exit_code) {
    const auto request = read(raw);
    if (!request.ok()) return refused(request.refusal());
    const auto a = answer(source, *request);
    if (!a.ok()) return refused(a.refusal());
    const std::string record = text::write_json(value(*a));
    // The record, and its text as the tool writes it.
    return "{\"ok\": true, \"exit_code\": " + std::to_string(exit_code(*a)) + ", \"record\": " + record +
           ", \"json\": " + text::json_string(record) + "}";
}

constexpr auto exit_ok = [](auto const&) { return int{answers::EXIT_OK}; };
constexpr auto exit_of = [](auto const& answer) { return answer.exit_code(); };

}  // namespace

bool has_record(std::string const& command) {
    return command == "evaluate" || command == "oc" || command == "assess";
}

std::string record_answer(std::string const& command, RawRequest const& raw, plans::AcceptanceSource& source) {
    if (command == "evaluate")
        return record_of(raw, source, answers::read_evaluate, answers::answer_evaluate, answers::evaluate_value,
                         exit_ok);
    if (command == "oc")
        return record_of(raw, source, answers::read_oc, answers::answer_oc, answers::oc_value,
                         exit_ok);
    if (command == "assess")
        return record_of(raw, source, answers::read_assess, answers::answer_assess, answers::assess_value,
                         exit_of);
    return refused(answers::Refusal{"unknown command " + text::quoted_input(command), {}, answers::EXIT_USAGE, true});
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
    return text::write_json(v);
}

}  // namespace page
