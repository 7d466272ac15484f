#include "cli/batch_options.h"

#include "cli/arguments.h"
#include "cli/commands.h"
#include "text/read_number.h"

namespace cli {

using namespace text;

int read_batch_options(std::vector<std::string> const& words, BatchOptions* options) {
    static constexpr OptionRule rules[] = {{"--help", false},      {"--threads", true}, {"--digits", true},
                                           {"--delimiter", true},  {"--header", false}, {"--no-header", false}};
    const ScannedWords scanned = scan_words(words, rules);
    if (!scanned.error.empty()) return usage_error(scanned.error, "batch");
    if (scanned.has("--help")) {
        options->help = true;
        return EXIT_OK;
    }
    if (scanned.has("--threads")) {
        const auto n = parse_whole(scanned.options.at("--threads"), 1, 1024);
        if (!n) return usage_error("--threads takes a whole number from 1 to 1024", "batch");
        options->threads = static_cast<int>(*n);
    }
    if (scanned.has("--digits") && !parse_digits(scanned.options.at("--digits"), &options->digits))
        return usage_error("--digits takes a whole number from 1 to 17", "batch");
    if (scanned.has("--delimiter") && !parse_delimiter(scanned.options.at("--delimiter"), &options->delimiter))
        return usage_error("--delimiter takes ',', ';', '|' or a tab (written \"tab\")", "batch");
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
