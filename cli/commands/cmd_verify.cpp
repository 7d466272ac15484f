// probacc2 verify: the installation check. Every row of the reference
// tables installed with the tool is evaluated through the module the tool
// loads and through the plan analysis, and compared with its independent
// value at the documented accuracy (plans/verification.h). One line per
// table; a failure names the row, the expected and the obtained value and
// the bound; --report writes the record as an HTML page, --json prints it.
#include <chrono>
#include <cstdio>

#include "answers/module_source.h"
#include "answers/verify.h"
#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/commands/machine.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "cli/options/plan_options.h"
#include "cli/commands/record_header.h"
#include "cli/commands/verify_child.h"
#include "plans/verification.h"
#include "render/verify_report.h"

namespace cli {

int run_verify(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "verify");
    if (!scanned.error.empty()) return usage_error(scanned.error, "verify");
    if (scanned.has("--help")) {
        standard_output().write(help_text("verify"));
        return EXIT_OK;
    }
    if (!scanned.positional.empty()) return usage_error("verify takes no arguments", "verify");
    std::string report;
    if (scanned.has("--report")) {
        report = scanned.options.at("--report");
        if (const std::string problem = file_name_problem("--report", report); !problem.empty())
            return usage_error(problem, "verify");
    }
    // The page on standard output takes the place of the lines.
    const bool page_only = goes_to_standard_output(report);
    if (page_only && scanned.has("--json"))
        return usage_error("--report - and --json would both write to standard output", "verify");
    // Without --references: verify/ beside the tool (the build tree, the
    // Windows zip), else PREFIX/share/tirsolek/verify for PREFIX/bin/probacc2.
    const auto options = answers::read_verify(raw_request(scanned, "verify"));
    if (!options.ok()) return refuse(options.refusal(), "verify");
    const std::string references = options->references ? *options->references
                                                       : shipped_path("verify", "share/tirsolek/verify");
    if (references.empty()) {
        std::fprintf(stderr, "probacc2: cannot tell where the executable lies; give the tables with --references DIR\n");
        return EXIT_SYSTEM;
    }

    const double time_limit_ms = options->time_limit_ms > 0 ? options->time_limit_ms : DEFAULT_TABLE_TIME_LIMIT_MS;

    answers::ModuleSource session;
    std::string error;
    if (!session.open(globals.module_path, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }

    const MachineFacts machine = machine_facts();
    plans::VerifyRequest request;
    request.directory = references;
    request.c_runtime = machine.c_runtime;
    // The tables installed with the tool must be those the build made; a
    // folder the user names holds tables of the user's own.
    const bool references_supplied = options->references.has_value();
    if (!references_supplied) request.digests = globals.reference_digests;
    // A child that the tool started for one table (Windows).
    if (const int table = table_to_serve(); table >= 0)
        return serve_table(session, request, static_cast<std::size_t>(table));

    render::VerifyRecord record;
    record.header = record_header(session);
    record.tool_path = executable_path();
    if (!record.tool_path.empty() && !file_sha256(record.tool_path, &record.tool_sha256, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    // The very file that was loaded and is tested, by its absolute path.
    record.module_path = session.path();
    record.module_sha256 = session.file_sha256();
    record.operating_system = machine.operating_system;
    record.processor = machine.processor;
    record.c_runtime = machine.c_runtime;
    record.anonymous = options->anonymous;
    if (!record.anonymous) record.user = machine.user, record.host = machine.host;
    record.references = references;
    record.references_supplied = references_supplied;
    const auto start = std::chrono::steady_clock::now();
    // Each table in a process of its own, so that a module that crashes or
    // hangs fails that table and the record is still written.
    for (std::size_t i = 0; i < plans::reference_tables().size(); ++i)
        record.tables.push_back(check_table_apart(session, request, i, time_limit_ms, globals.command_line));
    record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Output& out = standard_output();
    if (!report.empty() && !write_output_file(report, render::render_verify_html(record), &error)) {
        out.flush();
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    if (options->json) {
        out.write(render::render_verify_json(record));
    } else if (!page_only) {
        out.write(answers::verify_text(record));
        if (!report.empty()) out.write("report: " + shown_file_name(report) + "\n");
    }
    if (plans::any_unreadable(record.tables)) return EXIT_SYSTEM;
    return record.passed() ? EXIT_OK : EXIT_NOT_MET;
}

}  // namespace cli
