#include "cli/options/plan_options.h"

#include <cstdio>
#include <vector>

#include "answers/readers.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "numeric/host_values.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"

namespace cli {

using namespace plans;
using text::shortest;

namespace {

// The shared options' readers read the entry every command but those of
// its own scope reads.
OptionEntry const& entry_of(std::string const& option) {
    static const OptionEntry unknown{"", "", ValueKind::Word, 0, 0, ""};
    OptionEntry const* entry = find_option(option, "");
    return entry ? *entry : unknown;
}

// The raw request's field of an option: "--second-sample" -> second_sample.
std::string field_of(std::string const& option) {
    std::string field;
    for (char c : std::string_view(option).substr(2)) field += c == '-' ? '_' : c;
    return field;
}

}  // namespace

answers::RawRequest raw_request(ScannedWords const& scanned, std::string_view command,
                                std::vector<std::string_view> const& positional_names) {
    answers::RawRequest raw;
    raw.command = std::string(command);
    for (std::size_t i = 0; i < positional_names.size() && i < scanned.positional.size(); ++i)
        raw.text(std::string(positional_names[i]), scanned.positional[i]);
    for (auto const& [name, value] : scanned.options) {
        const std::string field = field_of(name);
        OptionEntry const* entry = find_option(name, command);
        if (entry && entry->kind == ValueKind::Flag)
            raw.flag(field);
        else
            raw.text(field, value);
    }
    return raw;
}

int plan_fields(ScannedWords const& scanned, std::string const& command, std::vector<std::string_view>* names) {
    const std::size_t count = scanned.positional.size();
    if (count == 1) *names = {"plan"};
    else if (count == 5) *names = {"c1", "r1", "c2", "n1", "n2"};
    else if (count != 0) return refuse(answers::plan_count_refusal(count), command);
    return EXIT_OK;
}

int refuse(answers::Refusal const& refusal, std::string const& command) {
    if (refusal.help) return usage_error(refusal.message, command);
    std::fprintf(stderr, "probacc2: %s\n", refusal.message.c_str());
    return refusal.exit_code;
}

int read_plan_numbers(std::vector<std::string> const& positional, std::string const& command, DoublePlan* plan) {
    if (positional.size() != 5)
        return usage_error("a plan is 5 numbers (c1 r1 c2 n1 n2), got " + std::to_string(positional.size()), command);
    const answers::RawRequest raw = raw_request(ScannedWords{positional, {}, {}}, command, {"c1", "r1", "c2", "n1", "n2"});
    if (auto refused = answers::read_plan_numbers(raw, plan)) return refuse(*refused, command);
    return EXIT_OK;
}

int judge_plan(AcceptanceSource& source, DoublePlan* plan) {
    if (auto refused = answers::judge_plan(source, plan)) return refuse(*refused, "");
    return EXIT_OK;
}

int judge_plan(AcceptanceSource& source, Plan* plan, std::string const& label) {
    if (auto refused = answers::judge_plan(source, plan, label)) return refuse(*refused, "");
    return EXIT_OK;
}

int read_count(ScannedWords const& scanned, std::string const& option, std::string const& command, double* value) {
    OptionEntry const& entry = entry_of(option);
    if (auto refused = answers::read_count(raw_request(scanned, command), field_of(option), {entry.low, entry.high}, value))
        return refuse(*refused, command);
    return EXIT_OK;
}

int read_lot(ScannedWords const& scanned, std::string const& command, Model* model) {
    if (auto refused = answers::read_lot(raw_request(scanned, command), model)) return refuse(*refused, command);
    return EXIT_OK;
}

int read_second_sample(ScannedWords const& scanned, std::string const& command, Model* model) {
    if (auto refused = answers::read_second_sample(raw_request(scanned, command), model)) return refuse(*refused, command);
    return EXIT_OK;
}

int check_lot_holds(Plan const& plan, Model const& model, std::string const& label) {
    if (auto refused = answers::check_lot_holds(plan, model, label)) return refuse(*refused, "");
    return EXIT_OK;
}

int read_grid(ScannedWords const& scanned, std::string const& command, Model const& model, int* points,
              double* x_max) {
    if (auto refused = answers::read_grid(raw_request(scanned, command), model, points, x_max))
        return refuse(*refused, command);
    return EXIT_OK;
}

int read_digits(ScannedWords const& scanned, std::string const& command, bool for_people, int* digits) {
    if (auto refused = answers::read_digits(raw_request(scanned, command), for_people, digits))
        return refuse(*refused, command);
    return EXIT_OK;
}

int read_risk_points(ScannedWords const& scanned, std::string const& command, bool required, DesignRequest* r,
                     bool* given) {
    if (auto refused = answers::read_risk_points(raw_request(scanned, command), required, r, given))
        return refuse(*refused, command);
    return EXIT_OK;
}

int read_fraction(ScannedWords const& scanned, std::string const& option, std::string const& command, double* value) {
    if (auto refused = answers::read_fraction(raw_request(scanned, command), field_of(option), value))
        return refuse(*refused, command);
    return EXIT_OK;
}

int read_file_option(ScannedWords const& scanned, std::string const& option, std::string const& command,
                     std::string* path) {
    if (!scanned.has(option)) return EXIT_OK;
    *path = scanned.options.at(option);
    if (const std::string problem = file_name_problem(option, *path); !problem.empty()) return usage_error(problem, command);
    // A file on standard output stands there alone: the command leaves its
    // table out, and a form the user asked for there is refused.
    if (goes_to_standard_output(*path))
        for (char const* form : {"--json", "--csv"})
            if (scanned.has(form))
                return usage_error(option + " " + *path + " and " + form + " would both write to standard output",
                                   command);
    return EXIT_OK;
}

int open_module(answers::ModuleSource& session, std::string const& path) {
    std::string error;
    if (session.open(path, &error)) return EXIT_OK;
    std::fprintf(stderr, "probacc2: %s\n", error.c_str());
    return EXIT_SYSTEM;
}

std::string refusal_message(Outcome failure) { return answers::refusal_of(failure).message; }

int report_refusal(Outcome const& failure, std::string const& label) {
    return refuse(answers::refusal_of(failure, label), "");
}

}  // namespace cli
