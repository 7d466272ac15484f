// probacc2 C1 R1 C2 N1 N2 P | probacc2 C1 R1 C2 N1 N2 D N: one acceptance
// probability.
#include <cstdio>

#include "answers/evaluate.h"
#include "answers/module_source.h"
#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "cli/options/plan_options.h"

namespace cli {


int usage_error(std::string const& message, std::string const& command) {
    std::fprintf(stderr, "probacc2: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'probacc2 %s--help'.\n", command.empty() ? "" : (command + " ").c_str());
    return EXIT_USAGE;
}

int run_evaluate(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "evaluate");
    if (!scanned.error.empty()) return usage_error(scanned.error, "");
    if (scanned.has("--help")) {
        standard_output().write(help_text("evaluate"));
        return EXIT_OK;
    }
    const int count = static_cast<int>(scanned.positional.size());
    if (count != 6 && count != 7)
        return usage_error("expected 6 numbers (c1 r1 c2 n1 n2 p) or 7 (c1 r1 c2 n1 n2 D N), got " +
                               std::to_string(count),
                           "");
    std::vector<std::string_view> names;
    for (text::Field const& f : answers::evaluate_fields(static_cast<std::size_t>(count)).first(count))
        names.push_back(f.name);
    // Every word is read before the module is loaded: unreadable text never
    // reaches it.
    const auto request = answers::read_evaluate(raw_request(scanned, "evaluate", names));
    if (!request.ok()) return refuse(request.refusal(), "");

    answers::ModuleSource session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    const auto answer = answers::answer_evaluate(session, *request);
    if (!answer.ok()) return refuse(answer.refusal(), "");
    standard_output().write(answers::evaluate_text(*answer) + "\n");
    return EXIT_OK;
}

}  // namespace cli
