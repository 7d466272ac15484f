// The options of probacc2 batch, read once before any row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "answers/batch.h"
#include "answers/refusal.h"

namespace cli {

using text::HeaderChoice;

struct BatchOptions {
    bool help = false;  // --help: print the help and read nothing
    // --threads, --delimiter, --digits, --header or --no-header, and the
    // file (answers::read_batch).
    answers::BatchRequest request;
};

// Reads batch's words into *options, or gives the refusal.
std::optional<answers::Refusal> read_batch_options(std::vector<std::string> const& words, BatchOptions* options);

}  // namespace cli
