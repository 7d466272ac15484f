// probacc2 C1 R1 C2 N1 N2 P | probacc2 C1 R1 C2 N1 N2 D N: one acceptance
// probability.
#include <cstdio>

#include "answers/module_source.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/plan_options.h"
#include "numeric/host_values.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"
#include "text/table.h"

namespace cli {

using namespace plans;
using namespace text;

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
    // The value in full unless --digits says otherwise: it is the answer.
    int digits = DIGITS_SHORTEST;
    if (const int code = read_digits(scanned, "", false, &digits); code != EXIT_OK) return code;
    const auto& positional = scanned.positional;
    const int count = static_cast<int>(positional.size());
    if (count != 6 && count != 7)
        return usage_error("expected 6 numbers (c1 r1 c2 n1 n2 p) or 7 (c1 r1 c2 n1 n2 D N), got " +
                               std::to_string(count),
                           "");

    // Every word is read before the module is loaded: unreadable text never
    // reaches it.
    std::vector<double> args;
    for (int i = 0; i < count; ++i) {
        const NumberText n = parse_number(positional[i], MISSING_VALUE);
        if (!n.ok)
            return usage_error("argument " + std::to_string(i + 1) + " (" +
                                   std::string(argument_name(i + 1, count)) + "): " + n.error,
                               "");
        args.push_back(n.value);
    }

    answers::ModuleSource session;
    std::string error;
    if (!session.open(globals.module_path, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    const Outcome outcome = session.evaluate(args);
    if (!outcome.ok()) {
        std::fprintf(stderr, "probacc2: %s\n", describe(outcome).c_str());
        return exit_code_of(outcome);
    }
    standard_output().write(probability_text(outcome.value, digits) + "\n");
    return EXIT_OK;
}

}  // namespace cli
