// probacc2 oc: the OC curve of a plan as a table, CSV or JSON with the
// plan's other measures (Pa1, Pa2, P2, ASN, and AOQ and ATI with a lot size),
// the two risk points, the AOQL, and the curve as an SVG plot.
#include <cstdio>

#include "answers/module_source.h"
#include "answers/oc.h"
#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "cli/options/plan_options.h"
#include "text/json_value.h"

namespace cli {

int run_oc(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "oc");
    if (!scanned.error.empty()) return usage_error(scanned.error, "oc");
    if (scanned.has("--help")) {
        standard_output().write(help_text("oc"));
        return EXIT_OK;
    }
    std::vector<std::string_view> plan;
    if (const int code = plan_fields(scanned, "oc", &plan); code != EXIT_OK) return code;
    auto request = answers::read_oc(raw_request(scanned, "oc", plan));
    if (!request.ok()) return refuse(request.refusal(), "oc");
    std::string svg_path;
    if (const int code = read_file_option(scanned, "--svg", "oc", &svg_path); code != EXIT_OK) return code;
    if (!globals.standard_plans.empty()) request->standard = globals.standard_plans.front();

    answers::ModuleSource session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    const auto answer = answers::answer_oc(session, *request);
    if (!answer.ok()) return refuse(answer.refusal(), "oc");

    if (!svg_path.empty()) {
        std::string error;
        if (!write_output_file(svg_path, answer->svg, &error)) {
            std::fprintf(stderr, "probacc2: %s\n", error.c_str());
            return EXIT_SYSTEM;
        }
    }
    if (goes_to_standard_output(svg_path)) return EXIT_OK;  // the plot alone on standard output
    switch (request->form) {
        case answers::Form::Csv: standard_output().write(answers::oc_csv(*answer)); break;
        case answers::Form::Json:
            text::write_json(answers::oc_value(*answer), [](std::string const& piece) { standard_output().write(piece); });
            standard_output().write("\n");
            break;
        case answers::Form::Text:
            standard_output().write(answers::oc_text(*answer));
            if (!svg_path.empty()) standard_output().write("Plot written to " + shown_file_name(svg_path) + "\n");
            break;
    }
    return EXIT_OK;
}

}  // namespace cli
