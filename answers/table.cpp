#include "answers/table.h"

#include <sstream>
#include <vector>

#include "answers/plan_values.h"
#include "answers/readers.h"
#include "answers/standard_reading.h"
#include "render/standard_plan_text.h"
#include "text/numbers.h"
#include "text/table.h"

namespace answers {

using plans::StandardPlan;
using render::standard_reference;
using render::table_plan_text;
using text::aligned_table;
using text::shortest;

namespace {

// A field's text as the standard's readers take it: a number as its
// shortest decimal, a missing value as ".".
std::string text_of(RawValue const& v) {
    switch (v.kind) {
        case RawValue::Kind::Text: return v.text;
        case RawValue::Kind::Number: return shortest(v.number);
        case RawValue::Kind::Missing: return ".";
        case RawValue::Kind::Flag: return "";
    }
    return {};
}

std::string number(std::int64_t v) { return std::to_string(v); }

// What the numbers of a double plan mean, in the words of the standard.
std::string double_plan_lines(StandardPlan const& p) {
    plans::TableDoublePlan const& d = p.double_plan;
    std::vector<std::vector<std::string>> rows = {
        {"sample", "size", "cumulative", "Ac", "Re"},
        {"first", number(d.n1), number(d.n1), number(d.ac1), number(d.re1)},
        {"second", number(d.n2), number(d.n1 + d.n2), number(d.ac2), number(d.re2)},
    };
    std::string s;
    std::istringstream table(aligned_table(rows));
    for (std::string line; std::getline(table, line);) s += "  " + line + "\n";
    s += "  First sample: accept with at most " + number(d.ac1) + ", reject with " + number(d.re1) +
         " or more defectives;\n  between, take the second sample.\n";
    s += "  Both samples together: accept with at most " + number(d.ac2) + ", reject with " + number(d.re2) +
         " or more.\n";
    if (p.has_reinstatement_gap()) {
        const std::string low = number(d.ac2 + 1), high = number(d.re2 - 1);
        s += "  A count " + (low == high ? "of " + low : "from " + low + " to " + high) +
             " after the second sample (above Ac2, below Re2) accepts the lot, but normal\n"
             "  inspection is reinstated from the next lot on. The table prints the cell as Table III-C does;\n"
             "  the tool reads it as accepting the lot with at most " + high + " (c2 = Re2 - 1).\n";
    }
    return s;
}

std::string single_plan_lines(StandardPlan const& p) {
    plans::TableSinglePlan const& s1 = p.single_plan;
    std::string s = "  Sample of " + number(s1.n) + ": accept with at most " + number(s1.ac) + ", reject with " +
                    number(s1.re) + " or more defectives.\n";
    if (p.has_reinstatement_gap()) {
        const std::string low = number(s1.ac + 1), high = number(s1.re - 1);
        s += "  A count " + (low == high ? "of " + low : "from " + low + " to " + high) +
             " (above Ac, below Re) accepts the lot, but normal inspection is reinstated\n"
             "  from the next lot on.\n";
    }
    return s;
}

std::string cell_text(StandardPlan const& p) {
    std::string s = "Lot of " + number(p.request.lot_size) + " items, inspection level " +
                    plans::level_name(p.request.level) + ": code letter " + p.letter + " (Table I)\n";
    s += std::string(plans::double_table_name(p.request.inspection)) + ", code letter " + p.letter + ", AQL " +
         aql_with_unit(p) + " (" + plans::inspection_name(p.request.inspection) + " inspection, double sampling)\n";
    const std::string arrow = p.arrow_text();
    s += arrow.empty() ? "The cell holds code letter " + std::string(1, p.letter) + "'s own plan.\n"
                       : "The cell: " + arrow + ".\n";
    s += "\n";
    if (p.single) {
        s += "Single sampling plan (" + table_plan_text(p.single_plan) + "):\n" + single_plan_lines(p);
        s += "As a plan word for compare: " + number(p.single_plan.n) + "," + number(p.single_plan.re - 1) + "\n";
    } else {
        s += "Double sampling plan:\n" + double_plan_lines(p);
        const plans::DoublePlan f = plans::lot_acceptance_plan(p.double_plan);
        s += "As the five numbers of the other commands (--standard " + standard_reference(p) + "): " + shortest(f.c1) +
             " " + shortest(f.r1) + " " + shortest(f.c2) + " " + shortest(f.n1) + " " + shortest(f.n2) + "\n";
        s += "\nSingle plan of the same cell (" + std::string(plans::single_table_name(p.request.inspection)) +
             "), for comparison: ";
        s += p.comparison ? table_plan_text(*p.comparison) + "\n" : "not in the shipped tables for this cell\n";
    }
    if (!p.whole_lot_text().empty()) s += "\n" + p.whole_lot_text();
    if (p.request.aql > 10)
        s += "\nAQL columns above 10 are in nonconformities per hundred units; oc, assess, compare and\n"
             "report count them with the Poisson model (u nonconformities per unit).\n";
    if (!p.flag().empty()) s += "\nFlagged cell: " + p.flag() + "\n";
    s += "Source: " + p.source() + "\n";
    return s;
}

}  // namespace

Refused read_table_cell(RawRequest const& raw, bool with_inspection, plans::StandardPlanRequest* cell) {
    if (!raw.has("lot_size")) return usage_refusal("--lot-size N is required: the number of items in the lot", "lot_size");
    if (!raw.has("aql")) return usage_refusal("--aql A is required: the AQL column, in percent (0.010 to 1000)", "aql");
    if (!with_inspection && raw.has("inspection"))
        return usage_refusal("--inspection does not apply here: the scheme uses the normal and the tightened plan",
                             "inspection");
    const std::string level = raw.has("level") ? text_of(*raw.find("level")) : "II";
    const std::string inspection = raw.has("inspection") ? text_of(*raw.find("inspection")) : "";
    const plans::StandardReference ref =
        read_standard_request(text_of(*raw.find("lot_size")), level, text_of(*raw.find("aql")), inspection);
    if (!ref.request) return usage_refusal(ref.error);
    *cell = *ref.request;
    return std::nullopt;
}

Result<TableRequest> read_table(RawRequest const& raw) {
    TableRequest r;
    bool json = false;
    if (auto refused = read_flag(raw, "json", &json)) return *refused;
    r.form = json ? Form::Json : Form::Text;
    if (auto refused = read_table_cell(raw, true, &r.cell)) return *refused;
    return r;
}

Result<TableAnswer> answer_table(TableRequest const& request) {
    const plans::StandardLookup lookup = plans::look_up_standard_plan(request.cell);
    if (!lookup.plan) return usage_refusal(lookup.error);
    return TableAnswer{request, *lookup.plan};
}

std::string aql_with_unit(StandardPlan const& plan) {
    return std::string(plan.aql_label()) + (plan.request.aql > 10 ? " per 100 units" : " %");
}

text::JsonValue table_value(TableAnswer const& answer) { return standard_value(answer.plan); }

std::string table_text(TableAnswer const& answer) { return cell_text(answer.plan); }

}  // namespace answers
