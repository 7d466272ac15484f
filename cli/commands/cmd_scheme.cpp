// probacc2 scheme: the long-run OC of the normal <-> tightened switching
// scheme of a cell of the standard's tables (with --reduced the three-state
// scheme), beside the normal and the tightened plans' OCs.
#include <cstdio>

#include "answers/module_source.h"
#include "answers/scheme.h"
#include "cli/commands/commands.h"
#include "cli/io/output.h"
#include "cli/options/arguments.h"
#include "cli/options/options.h"
#include "cli/options/plan_options.h"
#include "text/json_value.h"

namespace cli {

int run_scheme(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "scheme");
    if (!scanned.error.empty()) return usage_error(scanned.error, "scheme");
    if (scanned.has("--help")) {
        standard_output().write(help_text("scheme"));
        return EXIT_OK;
    }
    if (!scanned.positional.empty()) return usage_error("scheme takes only options", "scheme");
    const auto request = answers::read_scheme(raw_request(scanned, "scheme"));
    if (!request.ok()) return refuse(request.refusal(), "scheme");
    std::string svg_path;
    if (const int code = read_file_option(scanned, "--svg", "scheme", &svg_path); code != EXIT_OK) return code;
    // The cell first: a refused one is a usage error, before the module loads.
    answers::ModuleSource session;
    if (auto refused = answers::check_scheme_cell(session, *request)) return refuse(*refused, "scheme");
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    const auto answer = answers::answer_scheme(session, *request);
    if (!answer.ok()) return refuse(answer.refusal(), "scheme");

    std::string error;
    if (!svg_path.empty() && !write_output_file(svg_path, answer->svg, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    if (request->form == answers::Form::Json)
        standard_output().write(text::write_json(answers::scheme_value(*answer)) + "\n");
    else if (request->form == answers::Form::Csv)
        standard_output().write(answers::scheme_csv(*answer));
    else if (!goes_to_standard_output(svg_path))
        standard_output().write(answers::scheme_text(*answer));
    return EXIT_OK;
}

}  // namespace cli
