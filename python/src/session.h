// The extension's side of the host: one loaded module, its PROBACC2 found by
// name in the catalogue, and evaluations over columns of arguments spread
// over threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "answers/module_source.h"
#include "plans/outcome.h"

namespace tirsolek_python {

// The raw result of one call through a frame.
using FrameCall = refhost::FrameCall;

// How an element came out, beside its value and status: 0 evaluated; k > 0
// the routine refused argument k (1-based); REFUSED_UNNAMED refused without
// naming one; RAISED a platform exception was raised during the call.
inline constexpr std::int8_t REFUSED_UNNAMED = -1;
inline constexpr std::int8_t RAISED = -2;

// Rows a thread takes at a time; below two of them an evaluation stays on
// the calling thread.
inline constexpr std::size_t CHUNK_ROWS = 8192;

// count columns of n values each, column k at columns[k] (stride 1).
struct Columns {
    double const* columns[plans::MAX_ARGS] = {};
    int count = 0;
    std::size_t n = 0;
};

// Where the outcomes go: n values, statuses and positions.
struct Outcomes {
    double* value = nullptr;
    std::int32_t* status = nullptr;
    std::int8_t* position = nullptr;
};

class Session {
public:
    // Loads the module at path; false with *error on failure.
    bool open(std::string const& path, std::string* error);

    // Evaluates every row of columns on up to threads threads (1 or more).
    // A refused row's value is NaN.
    void evaluate(Columns const& columns, Outcomes const& out, int threads);

    // The refusal of one call in the tool's words: "argument 2 (r1) refused:
    // ..."; with_status adds "; status 120836 (invalid argument)". Empty for
    // a call the module evaluates.
    std::string refusal(std::vector<double> const& args, bool with_status);

    refhost::Identification identification() const { return source_.identification(); }
    std::string const& path() const { return source_.path(); }
    int min_args() const { return source_.min_args(); }
    int max_args() const { return source_.max_args(); }
    // The module as the acceptance source of the plan analysis.
    plans::AcceptanceSource& source() { return source_; }

    // Evaluates rows [begin, end) of columns on the calling thread.
    void evaluate_rows(Columns const& columns, Outcomes const& out, std::size_t begin, std::size_t end) const;

private:

    answers::ModuleSource source_;
};

}  // namespace tirsolek_python
