// probacc2 design: the double plan with the least ASN meeting both risk
// points, and the smallest single plan meeting them, for comparison; or,
// with --process-average, the double plan of least ATI meeting the
// consumer's point or an AOQ limit, and the single plan of least ATI.
#include "answers/design.h"
#include "answers/module_source.h"
#include "cli/commands/commands.h"
#include "cli/io/output.h"
#include "cli/options/arguments.h"
#include "cli/options/options.h"
#include "cli/options/plan_options.h"
#include "text/json_value.h"

namespace cli {

int run_design(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "design");
    if (!scanned.error.empty()) return usage_error(scanned.error, "design");
    if (scanned.has("--help")) {
        standard_output().write(help_text("design"));
        return EXIT_OK;
    }
    if (!scanned.positional.empty()) return usage_error("design takes no plan, only options", "design");
    const auto request = answers::read_design(raw_request(scanned, "design"));
    if (!request.ok()) return refuse(request.refusal(), "design");

    answers::ModuleSource session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    const auto answer = answers::answer_design(session, *request);
    if (!answer.ok()) return refuse(answer.refusal(), "");
    if (request->form == answers::Form::Json)
        standard_output().write(text::write_json(answers::design_value(*answer)) + "\n");
    else
        standard_output().write(answers::design_text(*answer));
    return answer->exit_code();
}

}  // namespace cli
