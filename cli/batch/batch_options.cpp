#include "cli/batch/batch_options.h"

#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/options/plan_options.h"
#include "text/quote.h"
#include "text/read_number.h"

namespace cli {

using namespace text;

int read_batch_options(std::vector<std::string> const& words, BatchOptions* options) {
    const ScannedWords scanned = scan_command(words, "batch");
    if (!scanned.error.empty()) return usage_error(scanned.error, "batch");
    if (scanned.has("--help")) {
        options->help = true;
        return EXIT_OK;
    }
    double threads = options->threads;
    if (const int code = read_count(scanned, "--threads", "batch", &threads); code != EXIT_OK) return code;
    options->threads = static_cast<int>(threads);
    if (const int code = read_digits(scanned, "batch", false, &options->digits); code != EXIT_OK) return code;
    if (scanned.has("--delimiter") && !parse_delimiter(scanned.options.at("--delimiter"), &options->delimiter))
        return usage_error("--delimiter takes ',', ';', '|' or a tab (written tab) (here " +
                               quoted_input(scanned.options.at("--delimiter")) + ")",
                           "batch");
    if (scanned.has("--header") && scanned.has("--no-header"))
        return usage_error("--header and --no-header exclude each other", "batch");
    if (scanned.has("--header")) options->header = HeaderChoice::Present;
    if (scanned.has("--no-header")) options->header = HeaderChoice::Absent;
    if (scanned.positional.size() > 1) return usage_error("batch reads one file (or standard input)", "batch");
    if (!scanned.positional.empty()) {
        options->path = scanned.positional.front();
        if (options->path.empty())
            return usage_error("batch needs a file name (or - for standard input), not an empty one", "batch");
    }
    return EXIT_OK;
}

}  // namespace cli
