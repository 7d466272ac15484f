// probacc2 switch: which inspection, normal or tightened, applies to the next
// lot, from the results of the lots so far, by the standard's two switching
// rules and its discontinuation rule; every switch on the way with the lots
// that caused it.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "text/csv.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/standard_plans.h"
#include "plans/switching_scheme.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"

namespace cli {

using namespace text;

namespace {

using plans::Inspection;

// One lot as read: its id, and either its result or the defectives found.
struct LotRow {
    int line = 0;
    std::string id;
    std::optional<bool> accepted;  // given as a result
    std::vector<long long> counts;  // given as counts: x1, or x1 and x2
};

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

// Reads the rows; "" on success, else the usage message.
std::string read_rows(std::istream& in, std::vector<LotRow>* rows) {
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
        LotRow r;
        r.line = number;
        r.id = std::string(f[0]);
        if (f.size() == 2) r.accepted = result_word(f[1]);
        if (!r.accepted) {
            for (std::size_t i = 1; i < f.size(); ++i) {
                const auto n = parse_whole(f[i], 0, LARGEST_COUNT);
                if (!n) {
                    r.counts.clear();
                    break;
                }
                r.counts.push_back(*n);
            }
            if (r.counts.empty()) {
                // A first row of names (a result field starting with a
                // letter) is a header; a mistyped count never is.
                if (is_first && f.size() == 2 && std::isalpha(static_cast<unsigned char>(f[1].empty() ? ' ' : f[1][0])))
                    continue;
                return "line " + std::to_string(number) + ": " + quoted_input(f[1]) +
                       " is neither accepted/rejected nor a count of defectives";
            }
        }
        rows->push_back(r);
    }
    return "";
}

// The result of a lot given by its counts, under the plan in force.
std::optional<bool> judge(plans::StandardPlan const& plan, LotRow const& r, std::string* error) {
    if (plan.single) {
        if (r.counts.size() != 1) {
            *error = "line " + std::to_string(r.line) + ": " + plan.reference() + " is a single plan: give one count";
            return std::nullopt;
        }
        return r.counts[0] <= plan.single_plan.re - 1;
    }
    plans::TableDoublePlan const& d = plan.double_plan;
    const long long x1 = r.counts[0];
    if (x1 <= d.ac1) return true;
    if (x1 >= d.re1) return false;
    if (r.counts.size() != 2) {
        *error = "line " + std::to_string(r.line) + ": " + std::to_string(x1) +
                 (x1 == 1 ? " defective in the first sample of " : " defectives in the first sample of ") +
                 plan.reference() + (x1 == 1 ? " calls" : " call") + " for the second sample: give x1,x2";
        return std::nullopt;
    }
    // A reduced plan's gap is not in play: the scheme runs on normal and
    // tightened plans, whose Re2 is Ac2 + 1.
    return x1 + r.counts[1] <= d.ac2;
}

// The id of the lot after `id`: the next whole number when it is one.
std::string next_id(std::string const& id) {
    const auto n = parse_whole(id, 0, 9000000000000000000LL);
    return n ? std::to_string(*n + 1) : "the lot after " + id;
}

// "lot 17", or next_id's "the lot after A6" as it is.
std::string lot_name(std::string const& id) { return id.rfind("the lot after ", 0) == 0 ? id : "lot " + id; }

struct Switch {
    plans::SwitchEvent event;
    std::string reason;
};

std::string reason_of(plans::SwitchEvent const& e, std::vector<LotRow> const& rows) {
    const std::string next = lot_name(next_id(rows[e.lot].id));
    if (e.discontinued)
        return "5 lots not accepted on tightened inspection since " + lot_name(rows[e.first_lot].id) +
               ": inspection under the standard is discontinued after " + lot_name(rows[e.lot].id) +
               "; once the supplier's corrective action is accepted, it resumes on tightened inspection";
    if (e.to == Inspection::tightened)
        return "2 of the last " + std::to_string(e.window) + " lots not accepted (lots " + rows[e.first_lot].id +
               " and " + rows[e.lot].id + "): tightened from " + next;
    return "5 consecutive lots accepted on tightened inspection (lots " + rows[e.first_lot].id + " to " +
           rows[e.lot].id + "): normal from " + next;
}

std::string state_reason(plans::SwitchingState const& s, std::vector<LotRow> const& rows) {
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
    if (s.rejected_in_run > 0)
        why += " (" + std::to_string(s.rejected_in_run) + " of 5 lots not accepted that discontinue inspection)";
    return why;
}

}  // namespace

int run_switch(std::vector<std::string> const& words, Globals const&) {
    const ScannedWords scanned = scan_command(words, "switch");
    if (!scanned.error.empty()) return usage_error(scanned.error, "switch");
    if (scanned.has("--help")) {
        standard_output().write(help_text("switch"));
        return EXIT_OK;
    }
    if (scanned.positional.size() > 1) return usage_error("switch reads one file (or - for standard input)", "switch");
    plans::SwitchingState state;
    if (scanned.has("--start")) {
        const auto start = plans::parse_inspection(scanned.options.at("--start"));
        if (!start || *start == Inspection::reduced)
            return usage_error("--start takes normal or tightened (reduced inspection is not modelled)", "switch");
        state.inspection = *start;
    }
    std::optional<plans::StandardPlan> normal, tightened;
    if (scanned.has("--standard")) {
        const plans::StandardReference ref = plans::parse_standard_reference(scanned.options.at("--standard"));
        if (!ref.request) return usage_error("--standard: " + ref.error, "switch");
        plans::StandardPlanRequest r = *ref.request;
        r.inspection = Inspection::normal;
        const plans::StandardLookup n = plans::look_up_standard_plan(r);
        r.inspection = Inspection::tightened;
        const plans::StandardLookup t = plans::look_up_standard_plan(r);
        if (!n.plan || !t.plan) return usage_error("--standard: " + (n.plan ? t.error : n.error), "switch");
        normal = n.plan;
        tightened = t.plan;
    }

    std::vector<LotRow> rows;
    std::string error;
    const std::string path = scanned.positional.empty() ? "-" : scanned.positional[0];
    if (path.empty()) return usage_error("the file name is empty: give a file, or - for standard input", "switch");
    if (path == "-") {
        error = read_rows(std::cin, &rows);
        if (std::cin.bad()) {
            std::fprintf(stderr, "probacc2: cannot read standard input\n");
            return EXIT_SYSTEM;
        }
    } else {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            std::fprintf(stderr, "probacc2: cannot read %s: Is a directory\n", path.c_str());
            return EXIT_SYSTEM;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "probacc2: cannot read %s\n", path.c_str());
            return EXIT_SYSTEM;
        }
        error = read_rows(in, &rows);
        if (in.bad()) {
            std::fprintf(stderr, "probacc2: cannot read %s\n", path.c_str());
            return EXIT_SYSTEM;
        }
    }
    if (!error.empty()) return usage_error(error, "switch");

    // The lots in order, each judged by the plan in force where counts are
    // given.
    std::vector<Switch> switches;
    const plans::SwitchingState start = state;
    for (LotRow const& r : rows) {
        bool accepted;
        if (r.accepted) {
            accepted = *r.accepted;
        } else {
            if (!normal)
                return usage_error("line " + std::to_string(r.line) +
                                       ": counts of defectives need the plan: --standard LOT:LEVEL:AQL",
                                   "switch");
            const auto judged =
                judge(state.inspection == Inspection::normal ? *normal : *tightened, r, &error);
            if (!judged) return usage_error(error, "switch");
            accepted = *judged;
        }
        if (auto e = plans::record_lot(state, accepted)) switches.push_back({*e, reason_of(*e, rows)});
    }

    const std::string next = rows.empty() ? "the first lot" : lot_name(next_id(rows.back().id));
    const std::string now = plans::inspection_name(state.inspection);
    std::string why;
    if (!switches.empty() && switches.back().event.lot + 1 == std::int64_t(rows.size()))
        why = switches.back().reason;
    else
        why = state_reason(state, rows);
    if (scanned.has("--json")) {
        std::string s = "{\n  \"lots\": " + std::to_string(rows.size()) + ",\n  \"start\": " +
                        json_string(plans::inspection_name(start.inspection)) + ",\n  \"next\": {\"lot\": " +
                        json_string(rows.empty() ? "" : next_id(rows.back().id)) + ", \"inspection\": " +
                        json_string(now) + ", \"why\": " + json_string(why) + "},\n  \"switches\": [";
        for (std::size_t i = 0; i < switches.size(); ++i) {
            plans::SwitchEvent const& e = switches[i].event;
            s += std::string(i ? "," : "") + "\n    {\"after\": " + json_string(rows[e.lot].id) + ", \"to\": " +
                 json_string(plans::inspection_name(e.to)) + ", \"discontinued\": " + (e.discontinued ? "true" : "false") +
                 ", \"why\": " + json_string(switches[i].reason) + "}";
        }
        s += switches.empty() ? "]\n}\n" : "\n  ]\n}\n";
        standard_output().write(s);
        return EXIT_OK;
    }
    std::string s = "Next lot (" + next + "): " + now + " inspection: " + why + "\n";
    if (normal)
        s += "  Plan: " + (state.inspection == Inspection::normal ? *normal : *tightened).reference() + "\n";
    s += "\n" + std::to_string(rows.size()) + (rows.size() == 1 ? " lot" : " lots") + ", starting on " +
         plans::inspection_name(start.inspection) + " inspection";
    if (switches.empty()) {
        s += "; no switch.\n";
    } else {
        s += ". Switches:\n";
        for (Switch const& w : switches) s += "  after " + lot_name(rows[w.event.lot].id) + ": " + w.reason + "\n";
    }
    s += "\nApplied: normal <-> tightened and the discontinuation after 5 lots not accepted\n"
         "on tightened inspection. Normal -> reduced is the responsible authority's decision.\n";
    standard_output().write(s);
    return EXIT_OK;
}

}  // namespace cli
