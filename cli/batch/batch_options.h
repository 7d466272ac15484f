// The options of probacc2 batch, read once before any row.
#pragma once

#include <string>
#include <vector>

#include "text/csv.h"
#include "cli/io/output.h"
#include "text/numbers.h"

namespace cli {

using text::HeaderChoice;

struct BatchOptions {
    bool help = false;       // --help: print the help and read nothing
    int threads = 1;         // --threads N
    char delimiter = ',';    // --delimiter C
    int digits = text::DIGITS_SHORTEST;              // --digits N
    HeaderChoice header = HeaderChoice::Auto;  // --header, --no-header
    std::string path;        // the input file; "" or "-" for standard input
};

// Reads batch's words into *options: EXIT_OK, or the exit code of a usage
// error, whose message has been printed.
int read_batch_options(std::vector<std::string> const& words, BatchOptions* options);

}  // namespace cli
