#include "render/standard_plan_text.h"

#include "text/quote.h"

namespace render {

namespace {

std::string number(std::int64_t v) { return std::to_string(v); }

std::string json_or_null(std::string const& text) { return text.empty() ? "null" : text::json_string(text); }

}  // namespace

std::string table_plan_text(plans::TableDoublePlan const& p) {
    return "n1 = n2 = " + number(p.n1) + "; Ac1 = " + number(p.ac1) + ", Re1 = " + number(p.re1) + "; Ac2 = " +
           number(p.ac2) + ", Re2 = " + number(p.re2);
}

std::string table_plan_text(plans::TableSinglePlan const& p) {
    return "n = " + number(p.n) + ", Ac = " + number(p.ac) + ", Re = " + number(p.re);
}

std::string standard_reference(plans::StandardPlan const& plan) {
    std::string s = number(plan.request.lot_size) + ":" + plans::level_name(plan.request.level) + ":" + plan.aql_label();
    if (plan.request.inspection != plans::Inspection::normal)
        s += std::string(":") + plans::inspection_name(plan.request.inspection);
    return s;
}

namespace {

char const* aql_unit(plans::Model const& model) {
    return model.poisson_model() ? " nonconformities per 100 units" : " % defective";
}

}  // namespace

std::string aql_with_unit(plans::StandardPlan const& p, plans::Model const& model) {
    return std::string("AQL ") + p.aql_label() + aql_unit(model);
}

// The reference ends its first line with the AQL ("..., AQL 1.0"): the unit follows it.
std::string standard_plan_lines(plans::StandardPlan const& p, plans::Model const& model) {
    std::string s = standard_plan_lines(p);
    return s.insert(s.find('\n'), aql_unit(model));
}

std::string standard_plan_lines(plans::StandardPlan const& p) {
    std::string s = "  From the standard's tables: " + p.reference() + "\n  (lot of " + number(p.request.lot_size) +
                    " items, inspection level " + plans::level_name(p.request.level) + ", " +
                    plans::inspection_name(p.request.inspection) + " inspection)";
    const std::string arrow = p.arrow_text();
    s += arrow.empty() ? ".\n" : ";\n  " + arrow + ".\n";
    s += "  In the standard's terms: " +
         (p.single ? table_plan_text(p.single_plan) : table_plan_text(p.double_plan)) + ".\n";
    s += p.whole_lot_text();
    if (p.has_reinstatement_gap()) {
        const int ac = p.single ? p.single_plan.ac : p.double_plan.ac2;
        const int re = p.single ? p.single_plan.re : p.double_plan.re2;
        const std::string low = number(ac + 1), high = number(re - 1);
        s += "  A count " + (low == high ? "of " + low : "from " + low + " to " + high) +
             (p.single ? "" : " after the second sample") +
             " accepts the lot, but normal\n  inspection is reinstated from the next lot on.\n";
    }
    if (!p.flag().empty()) s += "  Flagged cell: " + p.flag() + "\n";
    return s;
}

std::string json_standard_plan(plans::StandardPlan const& p, std::string const& indent) {
    static char const* const KINDS[] = {"plan", "arrow_down", "arrow_up", "use_single"};
    using text::json_number;
    using text::json_string;
    const std::string in = indent + "  ";
    std::string s = "{\n";
    s += in + "\"lot_size\": " + number(p.request.lot_size) + ",\n";
    s += in + "\"level\": " + json_string(plans::level_name(p.request.level)) + ",\n";
    s += in + "\"inspection\": " + json_string(plans::inspection_name(p.request.inspection)) + ",\n";
    s += in + "\"code_letter\": " + json_string(std::string(1, p.letter)) + ",\n";
    s += in + "\"table\": " + json_string(plans::double_table_name(p.request.inspection)) + ",\n";
    s += in + "\"aql\": " + json_string(p.aql_label()) + ",\n";
    s += in + "\"reference\": " + json_string(p.reference()) + ",\n";
    s += in + "\"cell\": " + json_string(KINDS[static_cast<int>(p.cell->kind)]) + ",\n";
    s += in + "\"points_to\": " + (p.single ? std::string("null") : json_string(std::string(1, p.cell->points_to))) +
         ",\n";
    s += in + "\"arrow\": " + json_or_null(p.arrow_text()) + ",\n";
    if (p.single) {
        s += in + "\"plan\": {\"kind\": \"single\", \"n\": " + number(p.single_plan.n) + ", \"ac\": " +
             number(p.single_plan.ac) + ", \"re\": " + number(p.single_plan.re) + "},\n";
        s += in + "\"five_numbers\": null,\n";
    } else {
        plans::TableDoublePlan const& d = p.double_plan;
        s += in + "\"plan\": {\"kind\": \"double\", \"n1\": " + number(d.n1) + ", \"n2\": " + number(d.n2) +
             ", \"ac1\": " + number(d.ac1) + ", \"re1\": " + number(d.re1) + ", \"ac2\": " + number(d.ac2) +
             ", \"re2\": " + number(d.re2) + "},\n";
        const plans::DoublePlan f = plans::lot_acceptance_plan(d);
        s += in + "\"five_numbers\": {\"c1\": " + json_number(f.c1) + ", \"r1\": " + json_number(f.r1) +
             ", \"c2\": " + json_number(f.c2) + ", \"n1\": " + json_number(f.n1) + ", \"n2\": " + json_number(f.n2) +
             "},\n";
    }
    s += in + "\"reinstatement_gap\": " + std::string(p.has_reinstatement_gap() ? "true" : "false") + ",\n";
    s += in + "\"single_table\": " + json_string(plans::single_table_name(p.request.inspection)) + ",\n";
    s += in + "\"single_of_cell\": ";
    if (p.comparison)
        s += "{\"n\": " + number(p.comparison->n) + ", \"ac\": " + number(p.comparison->ac) + ", \"re\": " +
             number(p.comparison->re) + "},\n";
    else
        s += "null,\n";
    s += in + "\"flag\": " + json_or_null(p.flag()) + ",\n";
    s += in + "\"source\": " + json_string(p.source()) + "\n" + indent + "}";
    return s;
}

}  // namespace render
