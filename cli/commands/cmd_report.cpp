// probacc2 report: one HTML page about a double-sampling plan, to read on
// screen or print: the plan in words, its curves with the risk points and
// the AOQL, the assessment against given risk points, a table of values.
#include <cstdio>

#include "answers/module_source.h"
#include "answers/report.h"
#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "cli/options/plan_options.h"
#include "cli/commands/record_header.h"
#include "text/json_value.h"

namespace cli {

int run_report(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "report");
    if (!scanned.error.empty()) return usage_error(scanned.error, "report");
    if (scanned.has("--help")) {
        standard_output().write(help_text("report"));
        return EXIT_OK;
    }
    std::vector<std::string_view> plan;
    if (const int code = plan_fields(scanned, "report", &plan); code != EXIT_OK) return code;
    auto request = answers::read_report(raw_request(scanned, "report", plan));
    if (!request.ok()) return refuse(request.refusal(), "report");
    std::string html_path;
    if (const int code = read_file_option(scanned, "--html", "report", &html_path); code != EXIT_OK) return code;
    if (!globals.standard_plans.empty()) request->standard = globals.standard_plans.front();

    answers::ModuleSource session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    auto data = answers::answer_report(session, *request);
    if (!data.ok()) return refuse(data.refusal(), "report");
    data->header = record_header(session);
    data->command_line = globals.command_line;
    std::string error;
    if (!write_output_file(html_path, answers::report_html(*data), &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    if (goes_to_standard_output(html_path)) return EXIT_OK;  // the page alone on standard output
    standard_output().write(request->json ? text::write_json(answers::report_value(*data, *request)) + "\n"
                                          : answers::report_text(*data, shown_file_name(html_path)));
    return EXIT_OK;
}

}  // namespace cli
