#include "cli/batch/batch_options.h"

#include "cli/options/arguments.h"
#include "cli/options/options.h"
#include "cli/options/plan_options.h"

namespace cli {

std::optional<answers::Refusal> read_batch_options(std::vector<std::string> const& words, BatchOptions* options) {
    const ScannedWords scanned = scan_command(words, "batch");
    if (!scanned.error.empty()) return answers::usage_refusal(scanned.error);
    if (scanned.has("--help")) {
        options->help = true;
        return std::nullopt;
    }
    auto request = answers::read_batch(raw_request(scanned, "batch", {"file"}));
    if (!request.ok()) return request.refusal();
    if (scanned.positional.size() > 1) return answers::usage_refusal("batch reads one file (or standard input)", "file");
    options->request = std::move(*request);
    return std::nullopt;
}

}  // namespace cli
