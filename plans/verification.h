// probacc2 verify: every row of the reference tables evaluated again through
// an acceptance source (the module the tool loads) and through the plan
// analysis, and compared with its independent value at the documented
// accuracy (plans/accuracy.h). Plain records out; nothing is printed here.
//
// A table whose file is missing, unreadable or holds a line that cannot be
// read fails as a whole (error set); a table is never passed without rows.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "plans/acceptance_source.h"

namespace plans {

// A table of the validation set: its file in the references directory, the
// script that made it (installed beside it) and where its values come from.
struct ReferenceTable {
    char const* name;
    char const* file;
    char const* script;
    char const* source;
    char const* bound;  // how each value's bound is set, in words
};

// The tables verify reads, in order. The last, the release results, holds
// the bits the module gave when the release was built, on the C runtime it
// names, and is compared only on that one; a build that could not run its
// module (a cross build without wine) writes one that says so.
std::span<ReferenceTable const> reference_tables();
inline constexpr char const RELEASE_RESULTS_FILE[] = "release_results.txt";

// One value outside its bound (or a call that failed).
struct RowFailure {
    int line = 0;           // in the table's file
    std::string row;        // what was evaluated, e.g. "PROBACC2(1, 4, 4, 50, 100, 0.02)"
    std::string quantity;   // "P(accept)", "ASN", "plan", ...
    std::string expected, obtained;  // as text: numbers in full, plans in words
    double error = 0, bound = 0;     // |obtained - expected| and its bound (0 for exact comparisons)
};

struct TableResult {
    ReferenceTable table;
    std::string sha256;  // of the table's file as it was read
    int rows = 0, passed = 0;
    // The comparison with the largest error against its bound: the error,
    // the bound there and the row.
    double worst_error = 0, worst_bound = 0;
    std::string worst_row;
    std::vector<RowFailure> failures;  // the first MAX_FAILURES_KEPT
    int failure_count = 0;
    std::string error;    // the file is missing or unreadable, or a line cannot be read
    std::string skipped;  // why the table was not compared (never for a missing file)
    // Why the checks stopped before the table's end (the process that ran
    // them crashed or ran out of time; the row then stands in failures).
    std::string stopped;
    bool ok() const {
        return error.empty() && stopped.empty() && (!skipped.empty() || (rows > 0 && passed == rows));
    }
};
inline constexpr std::size_t MAX_FAILURES_KEPT = 20;

// A table's file as the build recorded it: its SHA-256 (64 hexadecimal
// digits) and its rows (the lines that are neither blank nor a comment).
struct ReferenceDigest {
    char const* file;
    char const* sha256;
    std::size_t rows;
};

struct VerifyRequest {
    std::string directory;  // where the tables lie
    // The files as this build made them: a table whose file differs from its
    // digest in hash or rows is not read (its error names the file). Empty:
    // the tables are the user's own and are read as they are.
    std::span<ReferenceDigest const> digests;
    std::string c_runtime;  // the C runtime the module runs on ("glibc 2.36"): the release results hold for it
    bool release_results = true;  // false: the release results are not compared (the table is skipped)
    // Called as each row's checks begin, with its line and the row in
    // words, so that a caller can tell which row a crash or a hang stopped.
    std::function<void(int line, std::string const& row)> on_row;
};

// The checks of one table (index into reference_tables()), and of them all
// in order.
TableResult verify_table(AcceptanceSource& source, VerifyRequest const& request, std::size_t index);
std::vector<TableResult> verify_tables(AcceptanceSource& source, VerifyRequest const& request);

// Whether every table passed (or was skipped with a reason) and none failed
// to be read.
bool all_passed(std::vector<TableResult> const& results);
bool any_unreadable(std::vector<TableResult> const& results);

// The release results as verify reads them: PROBACC2's status and result
// bits for every row of the PROBACC2 table, from the given source, with the
// C runtime named in the header. Empty with *error set when the PROBACC2
// table cannot be read.
std::string record_release_results(AcceptanceSource& source, std::string const& directory,
                                   std::string const& c_runtime, std::string* error);

}  // namespace plans
