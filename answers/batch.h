// batch: one PROBACC2 evaluation per row of a CSV input. The options are
// read here, once for every front end; the rows are the front end's own
// input (the tool's file, or a front end's table).
#pragma once

#include <string>

#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "text/csv.h"
#include "text/numbers.h"

namespace answers {

struct BatchRequest {
    int threads = 1;                                       // rows evaluated on this many threads at once
    char delimiter = ',';                                  // of input and output
    int digits = text::DIGITS_SHORTEST;                    // of the results
    text::HeaderChoice header = text::HeaderChoice::Auto;  // whether the first row is a header
    std::string file;                                      // the input; "" or "-" for standard input
};
// Fields: threads, delimiter (',', ';', '|' or tab), digits, header and
// no_header (flags, which exclude each other), file.
Result<BatchRequest> read_batch(RawRequest const& raw);

}  // namespace answers
