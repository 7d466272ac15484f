// The lookup of the standard sampling tables: Table I's code letters, the AQL
// columns, the cells of Tables III-A to III-C, and plans given by their table
// reference. The data themselves are in the generated
// plans/sampling_table_data.cpp.
#include "plans/sampling_tables.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace plans {

namespace {

constexpr char const* INSPECTION_NAMES[INSPECTION_COUNT] = {"normal", "tightened", "reduced"};
constexpr char const* LEVEL_NAMES[LEVEL_COUNT] = {"S-1", "S-2", "S-3", "S-4", "I", "II", "III"};
constexpr char const* DOUBLE_TABLES[INSPECTION_COUNT] = {"Table III-A", "Table III-B", "Table III-C"};
constexpr char const* SINGLE_TABLES[INSPECTION_COUNT] = {"Table II-A", "Table II-B", "Table II-C"};

std::string lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

int letter_index(char letter) {
    for (int i = 0; i < CODE_LETTER_COUNT; ++i)
        if (CODE_LETTERS[i] == letter) return i;
    return -1;
}

char const* inspection_name(Inspection inspection) { return INSPECTION_NAMES[static_cast<int>(inspection)]; }
char const* level_name(InspectionLevel level) { return LEVEL_NAMES[static_cast<int>(level)]; }
char const* double_table_name(Inspection inspection) { return DOUBLE_TABLES[static_cast<int>(inspection)]; }
char const* single_table_name(Inspection inspection) { return SINGLE_TABLES[static_cast<int>(inspection)]; }

std::optional<Inspection> parse_inspection(std::string_view text) {
    const std::string s = lower(trimmed(text));
    for (int i = 0; i < INSPECTION_COUNT; ++i)
        if (s == INSPECTION_NAMES[i]) return static_cast<Inspection>(i);
    return std::nullopt;
}

std::optional<InspectionLevel> parse_level(std::string_view text) {
    std::string s = upper(trimmed(text));
    if (s.size() == 2 && s[0] == 'S' && s[1] >= '1' && s[1] <= '4') s = std::string("S-") + s[1];
    for (int i = 0; i < LEVEL_COUNT; ++i)
        if (s == LEVEL_NAMES[i]) return static_cast<InspectionLevel>(i);
    return std::nullopt;
}

std::optional<char> code_letter(std::int64_t lot_size, InspectionLevel level) {
    for (CodeLetterRow const& row : code_letter_rows())
        if (lot_size >= row.lot_min && (row.lot_max == 0 || lot_size <= row.lot_max))
            return row.letters[static_cast<int>(level)];
    return std::nullopt;
}

AqlMatch match_aql(double percent) {
    AqlMatch m;
    auto columns = aql_columns();
    for (int i = 0; i < AQL_COLUMN_COUNT; ++i) {
        const double v = columns[i].percent;
        if (std::fabs(percent - v) <= 1e-9 * v) {
            m.column = i;
            return m;
        }
        if (v < percent) m.below = i;
        if (v > percent && m.above < 0) m.above = i;
    }
    return m;
}

DoublePlan lot_acceptance_plan(TableDoublePlan const& p) {
    return {double(p.ac1), double(p.re1), double(p.re2 - 1), double(p.n1), double(p.n2)};
}

char const* StandardPlan::aql_label() const { return aql_columns()[aql_column].label; }

std::string StandardPlan::reference() const {
    return std::string(double_table_name(request.inspection)) + ", code letter " + letter + ", AQL " + aql_label();
}

std::string StandardPlan::arrow_text() const {
    if (single) return "the single sampling plan is used (the table's *, or an arrow leading to one)";
    if (cell->kind == CellKind::arrow_down)
        return std::string("arrow down: the plan of code letter ") + cell->points_to + " is used";
    if (cell->kind == CellKind::arrow_up)
        return std::string("arrow up: the plan of code letter ") + cell->points_to + " is used";
    return "";
}

std::string StandardPlan::flag() const { return cell->flag < 0 ? "" : table_flags()[cell->flag]; }
std::string StandardPlan::source() const { return table_sources()[cell->source]; }

StandardPlan::WholeLot StandardPlan::whole_lot() const {
    const std::int64_t lot = request.lot_size;
    if (single) return single_plan.n >= lot ? WholeLot::Every : WholeLot::None;
    if (double_plan.n1 >= lot) return WholeLot::Every;
    return double_plan.n1 + double_plan.n2 >= lot ? WholeLot::Second : WholeLot::None;
}

std::string StandardPlan::whole_lot_text() const {
    const std::string lot = std::to_string(request.lot_size);
    switch (whole_lot()) {
        case WholeLot::None: return {};
        case WholeLot::Every: {
            const std::int32_t n = single ? single_plan.n : double_plan.n1;
            return "  The sample of " + std::to_string(n) + " is at least the lot of " + lot +
                   " items: inspect every item of the lot\n  (100 % inspection, as the tables' note directs where the "
                   "sample size equals or exceeds\n  the lot size). Every defective is then found: " +
                   "ASN = ATI = " + lot + ", AOQ = 0 (defectives replaced),\n  and the lot's own count decides.\n";
        }
        case WholeLot::Second:
            return "  The cumulative sample of " + std::to_string(double_plan.n1 + double_plan.n2) +
                   " reaches the lot of " + lot + " items: a second sample, when\n  drawn, is every item the first "
                   "left (100 % inspection of the lot, as the tables' note\n  directs); the measures of the plan's "
                   "samples overstate the second sample's size.\n";
    }
    return {};
}

bool StandardPlan::has_reinstatement_gap() const {
    return single ? single_plan.re > single_plan.ac + 1 : double_plan.re2 > double_plan.ac2 + 1;
}

StandardLookup look_up_standard_plan(StandardPlanRequest const& request) {
    StandardLookup out;
    const std::optional<char> letter = code_letter(request.lot_size, request.level);
    if (!letter) {
        out.error = "lot size " + std::to_string(request.lot_size) + " is not in Table I (lots of " +
                    std::to_string(SMALLEST_TABLE_LOT) + " items or more)";
        return out;
    }
    const AqlMatch m = match_aql(request.aql);
    if (m.column < 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.10g", request.aql);
        std::string nearest;
        if (m.below >= 0 && m.above >= 0)
            nearest = "the nearest columns are " + std::string(aql_columns()[m.below].label) + " and " +
                      aql_columns()[m.above].label;
        else if (m.below >= 0)
            nearest = "the largest column is " + std::string(aql_columns()[m.below].label);
        else
            nearest = "the smallest column is " + std::string(aql_columns()[m.above].label);
        out.error = "AQL " + std::string(text) + " is not a column of " + double_table_name(request.inspection) +
                    ": " + nearest;
        return out;
    }
    StandardPlan p;
    p.request = request;
    p.letter = *letter;
    p.aql_column = m.column;
    p.cell = &table_cells()[cell_index(request.inspection, letter_index(*letter), m.column)];
    TableCell const& c = *p.cell;
    p.single = c.kind == CellKind::use_single;
    if (p.single)
        p.single_plan = {c.single_n, c.single_ac, c.single_re};
    else
        p.double_plan = {c.n1, c.n2, c.ac1, c.re1, c.ac2, c.re2};
    if (c.compare_n > 0) p.comparison = TableSinglePlan{c.compare_n, c.compare_ac, c.compare_re};
    out.plan = p;
    return out;
}

}  // namespace plans
