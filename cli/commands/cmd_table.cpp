// probacc2 table: the plan of the standard's tables for a lot size, an
// inspection level, an AQL and an inspection, with the code letter, the cell
// and the arrow followed.
#include "answers/table.h"
#include "cli/commands/commands.h"
#include "cli/io/output.h"
#include "cli/options/arguments.h"
#include "cli/options/options.h"
#include "cli/options/plan_options.h"
#include "text/json_value.h"

namespace cli {

int run_table(std::vector<std::string> const& words, Globals const&) {
    const ScannedWords scanned = scan_command(words, "table");
    if (!scanned.error.empty()) return usage_error(scanned.error, "table");
    if (scanned.has("--help")) {
        standard_output().write(help_text("table"));
        return EXIT_OK;
    }
    if (!scanned.positional.empty()) return usage_error("table takes only options", "table");
    const auto request = answers::read_table(raw_request(scanned, "table"));
    if (!request.ok()) return refuse(request.refusal(), "table");
    const auto answer = answers::answer_table(*request);
    if (!answer.ok()) return refuse(answer.refusal(), "table");
    if (request->form == answers::Form::Json)
        standard_output().write(text::write_json(answers::table_value(*answer)) + "\n");
    else
        standard_output().write(answers::table_text(*answer));
    return EXIT_OK;
}

}  // namespace cli
