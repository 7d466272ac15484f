// probacc2 switch: which inspection, normal, tightened or reduced, applies to
// the next lot, from the results of the lots so far, by the standard's
// switching rules and the discontinuation rule of the edition asked for;
// every switch on the way with the lots that caused it, and what the
// normal -> reduced conditions give.
#include <cstdio>

#include "answers/switch.h"
#include "cli/batch/batch_reader.h"
#include "cli/commands/commands.h"
#include "cli/io/output.h"
#include "cli/options/arguments.h"
#include "cli/options/options.h"
#include "cli/options/plan_options.h"
#include "text/json_value.h"

namespace cli {

int run_switch(std::vector<std::string> const& words, Globals const&) {
    const ScannedWords scanned = scan_command(words, "switch");
    if (!scanned.error.empty()) return usage_error(scanned.error, "switch");
    if (scanned.has("--help")) {
        standard_output().write(help_text("switch"));
        return EXIT_OK;
    }
    if (scanned.positional.size() > 1) return usage_error("switch reads one file (or - for standard input)", "switch");
    auto request = answers::read_switch(raw_request(scanned, "switch"));
    if (!request.ok()) return refuse(request.refusal(), "switch");

    const std::string path = scanned.positional.empty() ? "-" : scanned.positional[0];
    if (path.empty()) return usage_error("the file name is empty: give a file, or - for standard input", "switch");
    // Opened as the batch opens its input: a UTF-8 name on every platform.
    InputFile file;
    std::string error;
    if (!file.open(path, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    InputStream in(file);
    const auto refused_rows = answers::read_lot_rows(in, &request->rows);
    if (in.failed()) {
        std::fprintf(stderr, "probacc2: cannot read %s: %s\n", file.name().c_str(), in.reason().c_str());
        return EXIT_SYSTEM;
    }
    if (refused_rows) return refuse(*refused_rows, "switch");

    const auto answer = answers::answer_switch(*request);
    if (!answer.ok()) return refuse(answer.refusal(), "switch");
    if (request->form == answers::Form::Json)
        standard_output().write(text::write_json(answers::switch_value(*answer)) + "\n");
    else
        standard_output().write(answers::switch_text(*answer));
    return EXIT_OK;
}

}  // namespace cli
