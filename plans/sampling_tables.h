// The standard attribute sampling tables (MIL-STD-105E; the same plans as
// ANSI/ASQ Z1.4 and ISO 2859-1:1989, not ISO 2859-1:1999, whose double and
// reduced plans differ) and their lookup: a lot size and an
// inspection level give a sample size code letter (Table I); the code letter,
// an AQL column and the inspection (normal, tightened, reduced) give a cell of
// the double sampling tables III-A, III-B or III-C. A cell holds the letter's
// own double plan, an arrow to another letter's plan (already followed in the
// data, the arrow kept), or `*`: use the single plan.
//
// The data are generated from CSV files by tools/make_sampling_tables.py
// (plans/sampling_table_data.cpp); each cell keeps its source and, where the
// public transcriptions disagree or one of them is incomplete, a flag saying
// what was decided.
//
// Every double plan has n1 = n2; ac2 and re2 count both samples together.
// Normal and tightened plans have re2 = ac2 + 1. Reduced plans may leave a gap
// (re1 > ac1 + 1 is the usual double-plan gap; re2 > ac2 + 1 is the reduced
// one): a count after the second sample above ac2 and below re2 accepts the
// lot, but normal inspection is reinstated from the next lot on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"

namespace plans {

enum class Inspection : std::uint8_t { normal, tightened, reduced };
enum class InspectionLevel : std::uint8_t { S1, S2, S3, S4, I, II, III };
enum class CellKind : std::uint8_t { plan, arrow_down, arrow_up, use_single };

inline constexpr int CODE_LETTER_COUNT = 16;  // A to R (I and O are not used)
inline constexpr char CODE_LETTERS[] = "ABCDEFGHJKLMNPQR";
inline constexpr int AQL_COLUMN_COUNT = 26;
inline constexpr int INSPECTION_COUNT = 3;
inline constexpr int LEVEL_COUNT = 7;
inline constexpr int TABLE_CELL_COUNT = INSPECTION_COUNT * CODE_LETTER_COUNT * AQL_COLUMN_COUNT;
// Table I starts at lots of 2 items.
inline constexpr std::int64_t SMALLEST_TABLE_LOT = 2;

// One row of Table I: lots of lot_min to lot_max items (lot_max 0: no upper
// bound), and the letter of each level in the order S-1, S-2, S-3, S-4, I,
// II, III.
struct CodeLetterRow {
    std::int64_t lot_min;
    std::int64_t lot_max;
    char const* letters;
};

// One AQL column as printed ("0.010", "1.0", "1000") and its value in
// percent nonconforming (nonconformities per hundred units above 10).
struct AqlColumn {
    char const* label;
    double percent;
};

// One cell of Tables III-A to III-C.
struct TableCell {
    Inspection inspection;
    char letter;              // the row
    std::uint8_t aql_column;  // index into aql_columns()
    CellKind kind;
    char points_to;  // the letter whose double plan the cell uses (its own with kind plan); 0 with use_single
    // The double plan (0 with use_single).
    std::int32_t n1, n2, ac1, re1, ac2, re2;
    // The single plan of a use_single cell (0 otherwise).
    std::int32_t single_n, single_ac, single_re;
    // The single plan of the same cell in Tables II-A to II-C, for comparison
    // (the plan itself with use_single); compare_n 0 where the data do not
    // give it.
    std::int32_t compare_n, compare_ac, compare_re;
    std::int16_t flag;    // index into table_flags(); -1 when the sources agree
    std::int16_t source;  // index into table_sources()
};

// The generated data.
std::span<CodeLetterRow const> code_letter_rows();
// Ordered by inspection, letter, AQL column: see cell_index.
std::span<TableCell const> table_cells();
std::span<char const* const> table_flags();
std::span<char const* const> table_sources();
std::span<AqlColumn const> aql_columns();
// The data files of tests/data/sampling-tables/ the tables were generated
// from, each with the SHA-256 of its bytes (hexadecimal), for a record.
struct TableDataFile {
    char const* name;
    char const* sha256;
};
std::span<TableDataFile const> table_data_files();

// The position of a cell in table_cells().
constexpr int cell_index(Inspection inspection, int letter_index, int aql_column) {
    return (static_cast<int>(inspection) * CODE_LETTER_COUNT + letter_index) * AQL_COLUMN_COUNT + aql_column;
}
// The index of a code letter in CODE_LETTERS; -1 for another character.
int letter_index(char letter);

// Names as the tables print them, and their readers (case-insensitive;
// levels also as "S1".."S4"; never a bare digit, which could mean I or S-1).
char const* inspection_name(Inspection inspection);  // "normal"
char const* level_name(InspectionLevel level);       // "S-1", "II"
char const* double_table_name(Inspection inspection);  // "Table III-A"
char const* single_table_name(Inspection inspection);  // "Table II-A"
std::optional<Inspection> parse_inspection(std::string_view text);
std::optional<InspectionLevel> parse_level(std::string_view text);

// The code letter of Table I for a lot of lot_size items; nullopt below
// SMALLEST_TABLE_LOT.
std::optional<char> code_letter(std::int64_t lot_size, InspectionLevel level);

// The AQL column of a value in percent, matched to the printed label's value
// within a relative 1e-9; otherwise column -1 and the nearest columns below
// and above (-1 where there is none).
struct AqlMatch {
    int column = -1;
    int below = -1;
    int above = -1;
};
AqlMatch match_aql(double percent);

// A table plan with the standard's four numbers.
struct TableDoublePlan {
    std::int32_t n1 = 0, n2 = 0, ac1 = 0, re1 = 0, ac2 = 0, re2 = 0;
};
struct TableSinglePlan {
    std::int32_t n = 0, ac = 0, re = 0;
};

// What to look up: a lot, a level, an AQL in percent and the inspection.
struct StandardPlanRequest {
    std::int64_t lot_size = 0;
    InspectionLevel level = InspectionLevel::II;
    double aql = 0;
    Inspection inspection = Inspection::normal;
};

// The plan a request gives, and where it comes from.
struct StandardPlan {
    StandardPlanRequest request;
    char letter = 0;  // the code letter of Table I
    int aql_column = 0;
    TableCell const* cell = nullptr;
    bool single = false;      // the cell says `*`: the single plan applies
    TableDoublePlan double_plan;  // when !single
    TableSinglePlan single_plan;  // when single
    // The single plan of the same cell, for comparison (equal to single_plan
    // when single); nullopt where the data do not give it.
    std::optional<TableSinglePlan> comparison;

    char const* aql_label() const;
    // "Table III-A, code letter K, AQL 1.0"
    std::string reference() const;
    // "" for the letter's own plan; else "arrow down: the plan of code letter
    // L is used", "arrow up: ...", or for a `*` cell "the single sampling
    // plan is used (the table's *, or an arrow leading to one)".
    std::string arrow_text() const;
    // The cell's flag, "" when the sources agree.
    std::string flag() const;
    std::string source() const;
    // Whether the plan accepts some lots with normal inspection reinstated
    // (reduced plans with re > ac + 1 after the last sample).
    bool has_reinstatement_gap() const;
    // Where the sample reaches the lot: the tables' note says to inspect
    // every item (100 % inspection) when the sample size equals or exceeds
    // the lot size. Every: the (first) sample alone does; Second: only the
    // cumulative sample of a double plan does, so a second sample, when
    // drawn, is every item the first left.
    enum class WholeLot { None, Every, Second };
    WholeLot whole_lot() const;
    // The lines that say so, each indented by two blanks; "" for None.
    std::string whole_lot_text() const;
};

struct StandardLookup {
    std::optional<StandardPlan> plan;
    std::string error;  // why there is no plan, in a user's words
};
StandardLookup look_up_standard_plan(StandardPlanRequest const& request);

// A request read from a table reference (answers/standard_reading.h reads
// them), or why it could not be read.
struct StandardReference {
    std::optional<StandardPlanRequest> request;
    std::string error;
};

// The five numbers PROBACC2 takes for a table double plan, for P(accept the
// lot): c1 = ac1, r1 = re1, c2 = re2 - 1, n1, n2. With re2 = ac2 + 1 this is
// the plan itself; with a reduced plan's gap, a count between ac2 and re2
// accepts the lot, so the lot's acceptance number is re2 - 1.
DoublePlan lot_acceptance_plan(TableDoublePlan const& plan);

}  // namespace plans
