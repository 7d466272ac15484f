#include "answers/scheme.h"

#include <cmath>

#include "answers/readers.h"
#include "answers/record_fields.h"
#include "answers/table.h"
#include "render/scheme_picture.h"
#include "render/standard_plan_text.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/table.h"

namespace answers {

using plans::StandardPlan;
using render::table_plan_text;
using text::aligned_table;
using text::FieldKind;
using text::json_string;
using text::probability_text;

namespace {

std::string number(std::int64_t v) { return std::to_string(v); }

std::string run_text(double run, int digits) { return std::isinf(run) ? "inf" : probability_text(run, digits); }

constexpr int NORMAL = 0, TIGHTENED = 1, REDUCED = 2;

std::string scheme_header(plans::SchemeCurve const& c) {
    const plans::SchemeRules& rules = c.rules;
    std::string s = std::string(rules.reduced ? "Normal <-> tightened, normal <-> reduced" : "Normal <-> tightened") +
                    " switching scheme, lot of " + number(c.normal->request.lot_size) + " items, level " +
                    plans::level_name(c.normal->request.level) + ", AQL " + aql_with_unit(*c.normal) + " (code letter " +
                    c.normal->letter + ")\n";
    for (StandardPlan const* p : {&*c.normal, &*c.tightened, c.reduced ? &*c.reduced : nullptr}) {
        if (!p) continue;
        s += p == &*c.normal ? "  normal:    " : p == &*c.tightened ? "  tightened: " : "  reduced:   ";
        s += p->reference() + ": ";
        s += p->single ? "single plan " + table_plan_text(p->single_plan) : table_plan_text(p->double_plan);
        if (!p->flag().empty()) s += " (flagged cell: " + p->flag() + ")";
        s += "\n";
    }
    s += "  Rules of " + std::string(plans::edition_name(rules.edition)) + " (--edition " +
         plans::edition_word(rules.edition) +
         "): normal -> tightened when 2 of 5 or fewer\n"
         "  consecutive lots are not accepted; tightened -> normal when 5 consecutive lots are accepted;\n"
         "  discontinuation when " +
         plans::discontinuation_rule(rules.edition) + ".\n";
    if (rules.reduced)
        s += std::string("  Normal -> reduced as soon as ") +
             (rules.edition == plans::Edition::iso_2859_1_1999
                  ? "the switching score reaches 30"
                  : "10 consecutive lots are accepted (Table VIII's limit number taken as met)") +
             ",\n  production steady and the authority approving; reduced -> normal on a lot not accepted or\n"
             "  accepted inside the gap.\n";
    if (rules.edition == plans::Edition::iso_2859_1_1999)
        s += "  The plans are MIL-STD-105E's and Z1.4's tables; ISO 2859-1:1999's double and reduced plans differ.\n";
    s += "  Binomial model (process p). Pa scheme, the runs and the shares of lots on each inspection\n"
         "  assume inspection goes on: after a discontinuation it resumes on tightened inspection as if newly\n"
         "  switched to it. P discontinue (that a run on tightened ends in discontinuation rather than a return\n"
         "  to normal) and lots to stop (the average lots from the first, on normal, up to the one that\n"
         "  discontinues) are the rules as they stand.\n";
    return s;
}

// The columns of the table, the CSV and the JSON, each with its value.
struct SchemeColumn {
    text::Field field;  // name as in the CSV and JSON, kind, unit, the text table's heading
    double (*value)(plans::SchemePoint const&);
    bool reduced_only;
};
constexpr SchemeColumn SCHEME_COLUMNS[] = {
    {{"p", FieldKind::Quality, "", "p"}, [](plans::SchemePoint const& pt) { return pt.p; }, false},
    {{"pa_normal", FieldKind::Probability, "", "Pa normal"}, [](plans::SchemePoint const& pt) { return pt.lot.normal; }, false},
    {{"pa_tightened", FieldKind::Probability, "", "Pa tightened"}, [](plans::SchemePoint const& pt) { return pt.lot.tightened; }, false},
    {{"pa_scheme", FieldKind::Probability, "", "Pa scheme"}, [](plans::SchemePoint const& pt) { return pt.chain.pa; }, false},
    {{"run_normal", FieldKind::Expected, "lots", "run normal"}, [](plans::SchemePoint const& pt) { return pt.chain.run[NORMAL]; }, false},
    {{"run_tightened", FieldKind::Expected, "lots", "run tightened"}, [](plans::SchemePoint const& pt) { return pt.chain.run[TIGHTENED]; }, false},
    {{"fraction_normal", FieldKind::Expected, "", "on normal"}, [](plans::SchemePoint const& pt) { return pt.chain.fraction[NORMAL]; }, false},
    {{"fraction_tightened", FieldKind::Expected, "", "on tightened"}, [](plans::SchemePoint const& pt) { return pt.chain.fraction[TIGHTENED]; },
     false},
    {{"p_discontinue", FieldKind::Probability, "", "P discontinue"}, [](plans::SchemePoint const& pt) { return pt.chain.discontinue_probability; },
     false},
    {{"lots_to_discontinuation", FieldKind::Expected, "lots", "lots to stop"},
     [](plans::SchemePoint const& pt) { return pt.chain.lots_to_discontinuation; }, false},
    {{"discontinuations_per_1000", FieldKind::Expected, "per 1000 lots", "stops/1000"},
     [](plans::SchemePoint const& pt) { return pt.chain.discontinuations_per_1000; }, false},
    {{"pa_reduced", FieldKind::Probability, "", "Pa reduced"}, [](plans::SchemePoint const& pt) { return pt.lot.reduced; }, true},
    {{"reinstate_reduced", FieldKind::Probability, "", "reinstate"}, [](plans::SchemePoint const& pt) { return pt.lot.reduced_reinstate; }, true},
    {{"run_reduced", FieldKind::Expected, "lots", "run reduced"}, [](plans::SchemePoint const& pt) { return pt.chain.run[REDUCED]; }, true},
    {{"fraction_reduced", FieldKind::Expected, "", "on reduced"}, [](plans::SchemePoint const& pt) { return pt.chain.fraction[REDUCED]; }, true},
};

std::string scheme_table(plans::SchemeCurve const& c, int digits) {
    std::vector<std::vector<std::string>> rows(1);
    for (SchemeColumn const& k : SCHEME_COLUMNS)
        if (c.rules.reduced || !k.reduced_only) rows[0].emplace_back(k.field.heading);
    for (plans::SchemePoint const& pt : c.points) {
        rows.emplace_back();
        for (SchemeColumn const& k : SCHEME_COLUMNS)
            if (c.rules.reduced || !k.reduced_only) rows.back().push_back(run_text(k.value(pt), digits));
    }
    return aligned_table(rows);
}

std::string scheme_csv(plans::SchemeCurve const& c, int digits) {
    std::string s;
    for (SchemeColumn const& k : SCHEME_COLUMNS)
        if (c.rules.reduced || !k.reduced_only) s += std::string(s.empty() ? "" : ",") + std::string(k.field.name);
    s += "\n";
    for (plans::SchemePoint const& pt : c.points) {
        bool first = true;
        for (SchemeColumn const& k : SCHEME_COLUMNS)
            if (c.rules.reduced || !k.reduced_only) {
                s += (first ? "" : ",") + probability_text(k.value(pt), digits);
                first = false;
            }
        s += "\n";
    }
    return s;
}

// A plan of the scheme: its reference, kind, numbers and flag.
text::JsonValue table_plan_value(StandardPlan const& p) {
    using text::JsonValue;
    auto whole = [](std::int64_t n) { return JsonValue::whole(static_cast<double>(n)); };
    JsonValue v = JsonValue::object().add("reference", JsonValue::text(p.reference()));
    if (p.single) {
        v.add("kind", JsonValue::text("single"))
            .add("n", whole(p.single_plan.n))
            .add("ac", whole(p.single_plan.ac))
            .add("re", whole(p.single_plan.re));
    } else {
        plans::TableDoublePlan const& d = p.double_plan;
        v.add("kind", JsonValue::text("double"))
            .add("n1", whole(d.n1))
            .add("n2", whole(d.n2))
            .add("ac1", whole(d.ac1))
            .add("re1", whole(d.re1))
            .add("ac2", whole(d.ac2))
            .add("re2", whole(d.re2));
    }
    return v.add("flag", p.flag().empty() ? JsonValue() : JsonValue::text(p.flag()));
}

// A point of the curve under its fields.
text::JsonValue scheme_point_value(plans::SchemeCurve const& c, plans::SchemePoint const& pt, int digits) {
    text::JsonValue v = text::JsonValue::object();
    for (SchemeColumn const& k : SCHEME_COLUMNS)
        if (c.rules.reduced || !k.reduced_only)
            v.add(std::string(k.field.name), text::field_value(k.field, k.value(pt), digits));
    return v;
}

plans::SchemeCurve const& curve_of(SchemeAnswer const& a) { return a.scheme.table; }

constexpr Member<SchemeAnswer> SCHEME_MEMBERS[] = {
    {{"lot_size", FieldKind::Count, "items", ""},
     [](SchemeAnswer const& a) -> Value {
         return text::JsonValue::whole(static_cast<double>(curve_of(a).normal->request.lot_size));
     }},
    {{"level", FieldKind::Text, "", ""},
     [](SchemeAnswer const& a) -> Value { return text::JsonValue::text(plans::level_name(curve_of(a).normal->request.level)); }},
    {{"aql", FieldKind::Text, "%", ""},
     [](SchemeAnswer const& a) -> Value { return text::JsonValue::text(curve_of(a).normal->aql_label()); }},
    {{"code_letter", FieldKind::Text, "", ""},
     [](SchemeAnswer const& a) -> Value { return text::JsonValue::text(std::string(1, curve_of(a).normal->letter)); }},
    {{"model", FieldKind::Text, "", ""}, [](SchemeAnswer const&) -> Value { return text::JsonValue::text("binomial"); }},
    {{"edition", FieldKind::Text, "", ""},
     [](SchemeAnswer const& a) -> Value { return text::JsonValue::text(plans::edition_word(curve_of(a).rules.edition)); }},
    {{"normal", FieldKind::Record, "", ""},
     [](SchemeAnswer const& a) -> Value { return table_plan_value(*curve_of(a).normal); }},
    {{"tightened", FieldKind::Record, "", ""},
     [](SchemeAnswer const& a) -> Value { return table_plan_value(*curve_of(a).tightened); }},
    // null without the three-state scheme.
    {{"reduced", FieldKind::Record, "", ""},
     [](SchemeAnswer const& a) -> Value {
         return curve_of(a).reduced ? table_plan_value(*curve_of(a).reduced) : text::JsonValue();
     }},
    {{"curve", FieldKind::List, "", ""},
     [](SchemeAnswer const& a) -> Value {
         text::JsonValue rows = text::JsonValue::array();
         for (plans::SchemePoint const& pt : curve_of(a).points)
             rows.push(scheme_point_value(curve_of(a), pt, a.request.digits));
         return rows;
     }},
    // The point p = AQL / 100, null for a column above 10.
    {{"at_aql", FieldKind::Record, "", ""},
     [](SchemeAnswer const& a) -> Value {
         return a.scheme.at_aql ? scheme_point_value(curve_of(a), *a.scheme.at_aql, a.request.digits)
                                : text::JsonValue();
     }},
};

// The scheme at the AQL itself (p = AQL / 100), in words.
std::string at_aql_line(plans::SchemePoint const& at, bool reduced, int digits) {
    plans::SchemeChain const& o = at.chain;
    std::string s = "At the AQL (p = " + probability_text(at.p, digits) + "): P(accept) " +
                    probability_text(at.lot.normal, digits) + " normal, " + probability_text(at.lot.tightened, digits) +
                    " tightened, ";
    if (reduced) s += probability_text(at.lot.reduced, digits) + " reduced, ";
    s += probability_text(o.pa, digits) + " for the scheme, with " + probability_text(100 * o.fraction[NORMAL], 3) +
         " % of the lots on normal inspection" +
         (reduced ? " and " + probability_text(100 * o.fraction[REDUCED], 3) + " % on reduced" : std::string()) + ".\n";
    s += "  Discontinuation: P " + probability_text(o.discontinue_probability, digits) + " per run on tightened, " +
         run_text(o.lots_to_discontinuation, digits) + " lots to the first on average.\n";
    return s;
}

}  // namespace

Result<SchemeRequest> read_scheme(RawRequest const& raw) {
    SchemeRequest r;
    bool csv = false, json = false;
    if (auto refused = read_flag(raw, "csv", &csv)) return *refused;
    if (auto refused = read_flag(raw, "json", &json)) return *refused;
    if (csv && json) return usage_refusal("--csv and --json exclude each other", "json");
    r.form = json ? Form::Json : csv ? Form::Csv : Form::Text;
    if (auto refused = read_table_cell(raw, false, &r.cell)) return *refused;
    std::string edition;
    if (auto refused = read_word(raw, "edition", &edition)) return *refused;
    if (raw.has("edition")) {
        const auto e = plans::parse_edition(edition);
        if (!e) return usage_refusal("--edition takes 105e, z1.4 or iso1999", "edition");
        r.rules.edition = *e;
    }
    if (auto refused = read_flag(raw, "reduced", &r.rules.reduced)) return *refused;
    if (auto refused = read_digits(raw, r.form == Form::Text, &r.digits)) return *refused;
    if (auto refused = read_grid(raw, plans::Model::binomial(), &r.points, &r.x_max)) return *refused;
    if (auto refused = check_grid_end(plans::Model::binomial(), r.x_max)) return *refused;
    r.picture = raw.has("svg");
    return r;
}

std::optional<Refusal> check_scheme_cell(plans::AcceptanceSource& source, SchemeRequest const& request) {
    if (const plans::SchemeCurve cell = plans::scheme_curve(request.cell, {}, source, request.rules); !cell.error.empty())
        return usage_refusal(cell.error);
    return std::nullopt;
}

Result<SchemeAnswer> answer_scheme(plans::AcceptanceSource& source, SchemeRequest const& request) {
    if (auto refused = check_scheme_cell(source, request)) return *refused;
    SchemeAnswer a;
    a.request = request;
    a.scheme = plans::scheme_oc_curve(request.cell, request.points, request.x_max, source, request.rules);
    if (!a.scheme.error.empty()) return usage_refusal(a.scheme.error);
    if (!a.scheme.failure.ok())
        return Refusal{plans::describe(a.scheme.failure), {}, exit_code_of(a.scheme.failure), false};
    if (request.picture) a.svg = render::render_scheme_svg(a.scheme, true);
    return a;
}

std::vector<text::Field> scheme_point_fields(bool reduced) {
    std::vector<text::Field> fields;
    for (SchemeColumn const& k : SCHEME_COLUMNS)
        if (reduced || !k.reduced_only) fields.push_back(k.field);
    return fields;
}

std::vector<text::Field> scheme_fields() { return record_fields<SchemeAnswer>(SCHEME_MEMBERS); }

text::JsonValue scheme_value(SchemeAnswer const& a) { return record_value<SchemeAnswer>(SCHEME_MEMBERS, a); }

std::string scheme_text(SchemeAnswer const& a) {
    plans::SchemeCurve const& curve = a.scheme.table;
    const int digits = a.request.digits;
    return scheme_header(curve) + "\n" + scheme_table(curve, digits) +
           (a.scheme.at_aql ? "\n" + at_aql_line(*a.scheme.at_aql, a.request.rules.reduced, digits) : std::string());
}

std::string scheme_csv(SchemeAnswer const& a) { return scheme_csv(a.scheme.table, a.request.digits); }

}  // namespace answers
