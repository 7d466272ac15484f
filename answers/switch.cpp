#include "answers/switch.h"

#include <cctype>
#include <cstdint>

#include "answers/readers.h"
#include "answers/record_fields.h"
#include "answers/standard_reading.h"
#include "numeric/limits.h"
#include "text/csv.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"

namespace answers {

using namespace text;
using plans::Inspection;

namespace {

constexpr long long LARGEST_COUNT_TEXT = static_cast<long long>(LARGEST_PARAMETER);

std::string lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<bool> result_word(std::string_view text) {
    const std::string s = lower(text);
    if (s == "accepted" || s == "accept" || s == "a") return true;
    if (s == "rejected" || s == "reject" || s == "r" || s == "not accepted") return false;
    return std::nullopt;
}

// Whether a field of a first row names a column: the lot's id (first), its
// result or first count (second), its second count (third).
bool column_name(std::string_view field, std::size_t position) {
    std::string s = lower(field);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    static char const* const IDS[] = {"lot", "id", "lot id", "lot_id", "lotid", "lot number", "lot_number", "lot no"};
    static char const* const SECOND[] = {"result", "results", "outcome", "decision", "x1", "x", "defectives",
                                         "count", "d1", "first", "first sample"};
    static char const* const THIRD[] = {"x2", "d2", "second", "second sample"};
    auto in = [&](auto const& names) {
        for (char const* n : names)
            if (s == n) return true;
        return false;
    };
    return position == 0 ? in(IDS) : position == 1 ? in(SECOND) : in(THIRD);
}

// Reads the rows; "" on success, else the usage message.
std::string read_rows_text(std::istream& in, std::vector<LotRow>* rows) {
    std::string line, scratch;
    int number = 0;
    bool first = true;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (skipped_line(line)) continue;
        if (line.size() > MAX_ROW_BYTES) return "line " + std::to_string(number) + ": longer than 65536 bytes";
        SplitLine split;
        split_fields(line, ',', scratch, &split);
        std::vector<std::string_view> const& f = split.fields;
        const bool is_first = first;
        first = false;
        if (split.unclosed_quote) return "line " + std::to_string(number) + ": a quoted field is not closed";
        if (f.size() < 2 || f.size() > 3)
            return "line " + std::to_string(number) +
                   ": a row is a lot id and its result (accepted or rejected), or a lot id and the defectives found "
                   "(x1, or x1,x2)";
        // A first row is a header only when each of its fields names a
        // column; any other row is a lot.
        if (is_first) {
            bool header = true;
            for (std::size_t i = 0; i < f.size(); ++i) header = header && column_name(f[i], i);
            if (header) continue;
        }
        LotRow r;
        r.line = number;
        r.id = std::string(f[0]);
        if (f.size() == 2) r.accepted = result_word(f[1]);
        if (!r.accepted) {
            for (std::size_t i = 1; i < f.size(); ++i) {
                const auto n = parse_whole(f[i], 0, LARGEST_COUNT_TEXT);
                if (!n)
                    return "line " + std::to_string(number) + ": " + quoted_input(f[i]) +
                           " is neither accepted/rejected nor a count of defectives";
                r.counts.push_back(*n);
            }
        }
        rows->push_back(r);
    }
    return "";
}

// The result of a lot given by its counts, under the plan in force: a count
// larger than its sample, or a second count where no second sample was
// drawn, is refused with the row and the reason.
std::optional<plans::LotResult> judge(plans::StandardPlan const& plan, LotRow const& r, std::string* error) {
    const std::string row = "line " + std::to_string(r.line) + " (lot " + r.id + "): ";
    auto larger = [&](long long count, long long n, char const* which) {
        *error = row + std::to_string(count) + " defectives in " + which + " of " + std::to_string(n) + " items of " +
                 plan.reference() + ": more than the sample holds";
        return std::nullopt;
    };
    plans::LotResult out;
    out.defectives = 0;
    for (long long c : r.counts) out.defectives += c;
    if (plan.single) {
        plans::TableSinglePlan const& p = plan.single_plan;
        if (r.counts.size() != 1) {
            *error = row + plan.reference() + " is a single plan: give one count";
            return std::nullopt;
        }
        if (r.counts[0] > p.n) return larger(r.counts[0], p.n, "the sample");
        out.accepted = r.counts[0] <= p.re - 1;
        out.first_sample = true;
        out.reinstate = out.accepted && r.counts[0] > p.ac;
        return out;
    }
    plans::TableDoublePlan const& d = plan.double_plan;
    const long long x1 = r.counts[0];
    if (x1 > d.n1) return larger(x1, d.n1, "the first sample");
    if (x1 <= d.ac1 || x1 >= d.re1) {
        if (r.counts.size() == 2) {
            *error = row + std::to_string(x1) + (x1 == 1 ? " defective" : " defectives") + " in the first sample of " +
                     plan.reference() + (x1 <= d.ac1 ? " accept" : " reject") + (x1 == 1 ? "s" : "") +
                     " the lot: no second sample is drawn, so there is no second count";
            return std::nullopt;
        }
        out.accepted = x1 <= d.ac1;
        out.first_sample = out.accepted;
        return out;
    }
    if (r.counts.size() != 2) {
        *error = "line " + std::to_string(r.line) + ": " + std::to_string(x1) +
                 (x1 == 1 ? " defective in the first sample of " : " defectives in the first sample of ") +
                 plan.reference() + (x1 == 1 ? " calls" : " call") + " for the second sample: give x1,x2";
        return std::nullopt;
    }
    if (r.counts[1] > d.n2) return larger(r.counts[1], d.n2, "the second sample");
    // A reduced plan's gap: above Ac2 and below Re2 the lot is accepted, and
    // normal inspection reinstated.
    const long long x = x1 + r.counts[1];
    out.accepted = x <= d.re2 - 1;
    out.first_sample = false;
    out.reinstate = out.accepted && x > d.ac2;
    return out;
}

// The id of the lot after `id`: the next whole number when it is one.
std::string next_id(std::string const& id) {
    const auto n = parse_whole(id, 0, 9000000000000000000LL);
    return n ? std::to_string(*n + 1) : "the lot after " + id;
}

// "lot 17", or next_id's "the lot after A6" as it is.
std::string lot_name(std::string const& id) { return id.rfind("the lot after ", 0) == 0 ? id : "lot " + id; }

std::string reason_of(plans::SwitchEvent const& e, std::vector<LotRow> const& rows, plans::Edition edition) {
    const std::string next = lot_name(next_id(rows[e.lot].id));
    if (e.discontinued)
        return std::string(plans::counts_discontinuation_lots(edition)
                               ? "10 consecutive lots on tightened inspection since "
                               : "5 lots not accepted on tightened inspection since ") +
               lot_name(rows[e.first_lot].id) + ": inspection under the standard is discontinued after " +
               lot_name(rows[e.lot].id) +
               "; once the supplier's corrective action is accepted, it resumes on tightened inspection";
    if (e.from == Inspection::reduced)
        return (e.reinstated ? lot_name(rows[e.lot].id) + " accepted inside the reduced plan's gap"
                             : lot_name(rows[e.lot].id) + " not accepted on reduced inspection") +
               ": normal from " + next;
    if (e.to == Inspection::reduced)
        return std::string(edition == plans::Edition::iso_2859_1_1999 ? "switching score 30 reached"
                                                                      : "10 consecutive lots accepted") +
               " on normal inspection (lots " + rows[e.first_lot].id + " to " + rows[e.lot].id +
               "), production steady and the responsible authority approving: reduced from " + next;
    if (e.to == Inspection::tightened)
        return "2 of the last " + std::to_string(e.window) + " lots not accepted (lots " + rows[e.first_lot].id +
               " and " + rows[e.lot].id + "): tightened from " + next;
    return "5 consecutive lots accepted on tightened inspection (lots " + rows[e.first_lot].id + " to " +
           rows[e.lot].id + "): normal from " + next;
}

std::string state_reason(plans::SwitchingState const& s, std::vector<LotRow> const& rows) {
    if (s.inspection == Inspection::reduced)
        // From the first lot when the lots started on reduced inspection.
        return "on reduced inspection " +
               (s.run_start > 0 ? "since " + lot_name(rows[static_cast<std::size_t>(s.run_start - 1)].id)
                                : std::string("from the first lot")) +
               "; a lot not accepted, or accepted inside the gap, reinstates normal";
    if (s.inspection == Inspection::normal) {
        if (s.last_rejected < 0 || s.lots - s.last_rejected >= 5)
            return "no lot of the last 5 on normal inspection was rejected";
        const std::int64_t left = 5 - (s.lots - s.last_rejected);
        return "1 lot not accepted (" + lot_name(rows[s.last_rejected].id) + "); another within the next " +
               std::to_string(left) + (left == 1 ? " lot" : " lots") + " switches to tightened";
    }
    std::string why = std::to_string(s.accepted_in_a_row) + " consecutive " +
                      (s.accepted_in_a_row == 1 ? "lot" : "lots") + " accepted on tightened inspection; " +
                      std::to_string(5 - s.accepted_in_a_row) + " more switch back to normal";
    if (plans::counts_discontinuation_lots(s.edition)) {
        const std::int64_t in_run = s.lots - s.run_start;
        if (in_run > 0) why += " (" + std::to_string(in_run) + " of 10 consecutive lots on tightened that discontinue inspection)";
    } else if (s.rejected_in_run > 0) {
        why += " (" + std::to_string(s.rejected_in_run) + " of 5 lots not accepted that discontinue inspection)";
    }
    return why;
}

// What the normal -> reduced conditions give, in one sentence; *eligible
// says whether they hold as far as the tool can check.
std::string reduced_words(plans::SwitchingState const& s, std::optional<long long> limit_number, bool* eligible) {
    *eligible = false;
    const plans::ReducedConditions c = plans::reduced_conditions(s);
    if (s.inspection == Inspection::reduced) return "on reduced inspection";
    if (!c.on_normal) return "reduced inspection follows normal inspection only";
    if (s.edition == plans::Edition::iso_2859_1_1999) {
        if (c.score < 0)
            return "not known: the switching score needs each lot's defectives (x1, or x1,x2) and --standard";
        if (!c.score_met)
            return "not eligible for reduced inspection: switching score " + std::to_string(c.score) + " of " +
                   std::to_string(plans::REDUCED_SCORE);
        *eligible = true;
        return "eligible for reduced inspection if production is steady and the responsible authority approves "
               "(switching score " + std::to_string(c.score) + ")";
    }
    if (!c.lots_met)
        return "not eligible for reduced inspection: " + std::to_string(c.accepted_lots) + " of the preceding " +
               std::to_string(plans::REDUCED_AFTER_LOTS) + " lots on normal inspection accepted, all 10 needed";
    const std::string total = c.defectives < 0 ? std::string()
                                               : " (the last 10 lots' samples hold " + std::to_string(c.defectives) +
                                                     (c.defectives == 1 ? " defective)" : " defectives)");
    if (limit_number) {
        if (c.defectives < 0)
            return "not known: the limit number needs each lot's defectives (x1, or x1,x2) and --standard";
        if (c.defectives > *limit_number)
            return "not eligible for reduced inspection: the last 10 lots' samples hold " + std::to_string(c.defectives) +
                   " defectives, above the limit number " + std::to_string(*limit_number);
        *eligible = true;
        return "eligible for reduced inspection if production is steady and the responsible authority approves" + total;
    }
    *eligible = true;
    return "eligible for reduced inspection if production is steady and the responsible authority approves" + total +
           (s.edition == plans::Edition::mil_std_105e
                ? "; and if the samples' total defectives are within the limit number of Table VIII, which is not "
                  "shipped: check your copy, or give --limit-number"
                : "; Z1.4 leaves the limit number of Table VIII optional (not shipped; --limit-number checks it)");
}

plans::StandardPlan const& plan_in_force(SwitchRequest const& r) {
    return r.state.inspection == Inspection::normal      ? *r.normal
           : r.state.inspection == Inspection::tightened ? *r.tightened
                                                         : *r.reduced;
}

}  // namespace

Result<SwitchRequest> read_switch(RawRequest const& raw) {
    SwitchRequest r;
    bool json = false;
    if (auto refused = read_flag(raw, "json", &json)) return *refused;
    r.form = json ? Form::Json : Form::Text;
    plans::SwitchingState& state = r.state;
    std::string word;
    if (auto refused = read_word(raw, "edition", &word)) return *refused;
    if (raw.has("edition")) {
        const auto e = plans::parse_edition(word);
        if (!e) return usage_refusal("--edition takes 105e, z1.4 or iso1999", "edition");
        state.edition = *e;
    }
    if (auto refused = read_flag(raw, "authority_approves", &state.reduce_when_eligible)) return *refused;
    if (raw.has("limit_number")) {
        double n = 0;
        if (auto refused = read_count(raw, "limit_number", LIMIT_NUMBER_RANGE, &n)) return *refused;
        if (state.edition == plans::Edition::iso_2859_1_1999)
            return usage_refusal("--limit-number: ISO 2859-1:1999 has the switching score in place of limit numbers",
                                 "limit_number");
        r.limit_number = static_cast<long long>(n);
    }
    if (auto refused = read_word(raw, "start", &word)) return *refused;
    if (raw.has("start")) {
        const auto start = plans::parse_inspection(word);
        if (!start) return usage_refusal("--start takes normal, tightened or reduced", "start");
        state.inspection = *start;
    }
    if (auto refused = read_word(raw, "standard", &word)) return *refused;
    if (raw.has("standard")) {
        const plans::StandardReference ref = read_standard_reference(word);
        if (!ref.request) return usage_refusal("--standard: " + ref.error, "standard");
        plans::StandardPlanRequest cell = *ref.request;
        cell.inspection = Inspection::normal;
        const plans::StandardLookup n = plans::look_up_standard_plan(cell);
        cell.inspection = Inspection::tightened;
        const plans::StandardLookup t = plans::look_up_standard_plan(cell);
        cell.inspection = Inspection::reduced;
        const plans::StandardLookup d = plans::look_up_standard_plan(cell);
        if (!n.plan || !t.plan || !d.plan)
            return usage_refusal("--standard: " + (!n.plan ? n.error : !t.plan ? t.error : d.error), "standard");
        r.normal = n.plan;
        r.tightened = t.plan;
        r.reduced = d.plan;
        // The score's step follows the normal plan (a single plan with Ac 2
        // or more needs the next tighter AQL's plan: not kept).
        state.score_step = !r.normal->single ? 3 : r.normal->single_plan.ac <= 1 ? 2 : 0;
    }
    return r;
}

std::optional<Refusal> read_lot_rows(std::istream& in, std::vector<LotRow>* rows) {
    const std::string error = read_rows_text(in, rows);
    if (!error.empty()) return usage_refusal(error, "lots");
    return std::nullopt;
}

Result<SwitchAnswer> answer_switch(SwitchRequest const& request) {
    SwitchAnswer a;
    a.request = request;
    a.start = request.state.inspection;
    SwitchRequest& r = a.request;
    plans::SwitchingState& state = r.state;
    std::vector<LotRow> const& rows = r.rows;
    std::string error;
    for (LotRow const& row : rows) {
        plans::LotResult lot;
        if (row.accepted) {
            lot.accepted = *row.accepted;
            if (!lot.accepted) lot.first_sample = false;
        } else {
            if (!r.normal)
                return usage_refusal("line " + std::to_string(row.line) +
                                     ": counts of defectives need the plan: --standard LOT:LEVEL:AQL", "lots");
            const auto judged = judge(plan_in_force(r), row, &error);
            if (!judged) return usage_refusal(error, "lots");
            lot = *judged;
        }
        if (auto e = plans::record_lot(state, lot)) a.switches.push_back({*e, reason_of(*e, rows, state.edition)});
    }
    const bool last_switched = !a.switches.empty() && a.switches.back().event.lot + 1 == std::int64_t(rows.size());
    a.stopped = last_switched && a.switches.back().event.discontinued;
    a.next = rows.empty() ? "the first lot" : lot_name(next_id(rows.back().id));
    a.next_id = rows.empty() ? "" : next_id(rows.back().id);
    a.inspection = a.stopped ? "discontinued" : plans::inspection_name(state.inspection);
    a.why = last_switched ? a.switches.back().reason : state_reason(state, rows);
    a.reduced_why = reduced_words(state, r.limit_number, &a.eligible);
    a.conditions = plans::reduced_conditions(state);
    return a;
}

namespace {

using text::FieldKind;

constexpr Member<SwitchAnswer> SWITCH_MEMBERS[] = {
    {{"lots", FieldKind::Count, "lots", ""},
     [](SwitchAnswer const& a) -> Value { return JsonValue::whole(static_cast<double>(a.request.rows.size())); }},
    {{"edition", FieldKind::Text, "", ""},
     [](SwitchAnswer const& a) -> Value { return JsonValue::text(plans::edition_word(a.request.state.edition)); }},
    {{"start", FieldKind::Text, "", ""},
     [](SwitchAnswer const& a) -> Value { return JsonValue::text(plans::inspection_name(a.start)); }},
    // The next lot's id, its inspection (or "discontinued") and why.
    {{"next", FieldKind::Record, "", ""},
     [](SwitchAnswer const& a) -> Value {
         return JsonValue::object()
             .add("lot", JsonValue::text(a.next_id))
             .add("inspection", JsonValue::text(a.inspection))
             .add("why", JsonValue::text(a.why));
     }},
    // The conditions of reduced inspection: the defectives and the score
    // null where the lots' counts are not known (the score outside
    // ISO 2859-1:1999).
    {{"reduced", FieldKind::Record, "", ""},
     [](SwitchAnswer const& a) -> Value {
         auto count_or_null = [](std::int64_t v) { return v < 0 ? JsonValue() : JsonValue::whole(static_cast<double>(v)); };
         plans::ReducedConditions const& c = a.conditions;
         return JsonValue::object()
             .add("eligible", JsonValue::boolean(a.eligible))
             .add("accepted_lots", JsonValue::whole(static_cast<double>(c.accepted_lots)))
             .add("defectives", count_or_null(c.defectives))
             .add("score", a.request.state.edition == plans::Edition::iso_2859_1_1999 ? count_or_null(c.score)
                                                                                       : JsonValue())
             .add("why", JsonValue::text(a.reduced_why));
     }},
    {{"switches", FieldKind::List, "", ""},
     [](SwitchAnswer const& a) -> Value {
         JsonValue list = JsonValue::array();
         for (SwitchAnswer::Switch const& w : a.switches)
             list.push(JsonValue::object()
                           .add("after", JsonValue::text(a.request.rows[w.event.lot].id))
                           .add("to", JsonValue::text(plans::inspection_name(w.event.to)))
                           .add("discontinued", JsonValue::boolean(w.event.discontinued))
                           .add("why", JsonValue::text(w.reason)));
         return list;
     }},
};

}  // namespace

std::vector<text::Field> switch_fields() { return record_fields<SwitchAnswer>(SWITCH_MEMBERS); }

JsonValue switch_value(SwitchAnswer const& a) { return record_value<SwitchAnswer>(SWITCH_MEMBERS, a); }

std::string switch_text(SwitchAnswer const& a) {
    SwitchRequest const& r = a.request;
    plans::SwitchingState const& state = r.state;
    std::vector<LotRow> const& rows = r.rows;
    const std::string& why = a.why;
    const std::string& next = a.next;
    const bool stopped = a.stopped;
    std::string s = stopped ? "Next lot (" + next + "): inspection discontinued: " + why + "\n"
                            : "Next lot (" + next + "): " + a.inspection + " inspection: " + why + "\n";
    if (r.normal) s += "  Plan" + std::string(stopped ? " on resuming" : "") + ": " + plan_in_force(r).reference() + "\n";
    s += "Reduced inspection: " + a.reduced_why + ".\n";
    s += "\n" + std::to_string(rows.size()) + (rows.size() == 1 ? " lot" : " lots") + ", starting on " +
         plans::inspection_name(a.start) + " inspection";
    if (a.switches.empty()) {
        s += "; no switch.\n";
    } else {
        s += ". Switches:\n";
        for (SwitchAnswer::Switch const& w : a.switches) s += "  after " + lot_name(rows[w.event.lot].id) + ": " + w.reason + "\n";
    }
    s += "\nRules of " + std::string(plans::edition_name(state.edition)) +
         " (--edition " + plans::edition_word(state.edition) + "): normal <-> tightened, reduced -> normal, and discontinuation when " +
         plans::discontinuation_rule(state.edition) + ".\n";
    s += state.reduce_when_eligible
             ? "Normal -> reduced as soon as the conditions hold (--authority-approves: production steady, the\n"
               "responsible authority approving).\n"
             : "Normal -> reduced needs steady production and the responsible authority's approval\n"
               "(--authority-approves applies it).\n";
    if (state.edition == plans::Edition::iso_2859_1_1999)
        s += "The plans are MIL-STD-105E's and Z1.4's tables; ISO 2859-1:1999's double and reduced plans differ.\n";
    return s;
}

}  // namespace answers
