#include "cli/options/plan_options.h"

#include <cstdio>
#include <vector>

#include "answers/readers.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "text/quote.h"

namespace cli {


namespace {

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

}  // namespace cli
