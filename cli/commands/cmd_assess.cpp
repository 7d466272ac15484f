// probacc2 assess: whether a double plan meets a producer's and a
// consumer's risk point, with its ASN at both and the AOQL with a lot size.
#include "answers/assess.h"
#include "answers/module_source.h"
#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "cli/options/plan_options.h"
#include "text/json_value.h"

namespace cli {

int run_assess(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "assess");
    if (!scanned.error.empty()) return usage_error(scanned.error, "assess");
    if (scanned.has("--help")) {
        standard_output().write(help_text("assess"));
        return EXIT_OK;
    }
    std::vector<std::string_view> plan;
    if (const int code = plan_fields(scanned, "assess", &plan); code != EXIT_OK) return code;
    auto request = answers::read_assess(raw_request(scanned, "assess", plan));
    if (!request.ok()) return refuse(request.refusal(), "assess");
    if (!globals.standard_plans.empty()) request->standard = globals.standard_plans.front();

    answers::ModuleSource session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    const auto answer = answers::answer_assess(session, *request);
    if (!answer.ok()) return refuse(answer.refusal(), "assess");
    if (request->form == answers::Form::Json)
        standard_output().write(text::write_json(answers::assess_value(*answer)) + "\n");
    else
        standard_output().write(answers::assess_text(*answer));
    return answer->exit_code();
}

}  // namespace cli
