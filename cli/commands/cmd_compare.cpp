// probacc2 compare: several plans, double and single, side by side: their
// risk points, ASN there and AOQL in one table, their curves on one grid of
// lot qualities, and the OC curves (and on request the ASN curves) overlaid
// in one SVG picture.
#include <cstdio>

#include "answers/compare.h"
#include "answers/module_source.h"
#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "cli/options/plan_options.h"
#include "cli/options/standard_plans.h"
#include "text/json_value.h"

namespace cli {

int run_compare(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "compare");
    if (!scanned.error.empty()) return usage_error(scanned.error, "compare");
    if (scanned.has("--help")) {
        standard_output().write(help_text("compare"));
        return EXIT_OK;
    }
    // Each plan word under its place: plan1, plan2, ...
    std::vector<std::string> names;
    for (std::size_t i = 0; i < scanned.positional.size(); ++i) names.push_back("plan" + std::to_string(i + 1));
    auto request = answers::read_compare(raw_request(scanned, "compare", {names.begin(), names.end()}));
    if (!request.ok()) return refuse(request.refusal(), "compare");
    // The --standard plans stand among the words in their order, as their plan words.
    std::size_t next_standard = 0;
    for (std::size_t i = 0; i < request->words.size(); ++i)
        if (next_standard < globals.standard_plans.size() &&
            request->words[i] == standard_plan_word(globals.standard_plans[next_standard]))
            request->standards[i] = globals.standard_plans[next_standard++];
    std::string svg_path;
    if (const int code = read_file_option(scanned, "--svg", "compare", &svg_path); code != EXIT_OK) return code;

    answers::ModuleSource session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    const auto answer = answers::answer_compare(session, *request);
    if (!answer.ok()) return refuse(answer.refusal(), "compare");
    std::string error;
    if (!svg_path.empty() && !write_output_file(svg_path, answer->svg, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    if (goes_to_standard_output(svg_path)) return EXIT_OK;  // the plot alone on standard output
    if (request->json) {
        text::write_json(answers::compare_value(*answer), [](std::string const& piece) { standard_output().write(piece); });
        standard_output().write("\n");
    } else {
        standard_output().write(answers::compare_text(*answer));
        if (!svg_path.empty()) standard_output().write("\nPlot written to " + shown_file_name(svg_path) + "\n");
    }
    return EXIT_OK;
}

}  // namespace cli
