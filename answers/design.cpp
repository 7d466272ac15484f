#include "answers/design.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "answers/option_values.h"
#include "answers/plan_values.h"
#include "answers/readers.h"
#include "answers/record_fields.h"
#include "render/design_words.h"
#include "render/plan_words.h"
#include "text/numbers.h"
#include "text/table.h"

namespace answers {

using plans::DesignObjective;
using plans::Model;
using text::JsonValue;

namespace {

// r1: tied to c2 (c2+1) or any from c1 + 2 (free).
constexpr std::string_view R1_WORDS[] = {"c2+1", "free"};

// n2, r1, minimise, max_calls and max_c: the space searched, the measure
// minimised and the search's budget.
Refused read_search(RawRequest const& raw, plans::DesignRequest* r) {
    std::size_t i = 0;
    if (auto refused = read_choice(raw, "n2", plans::SECOND_SAMPLE_WORDS, &i)) return refused;
    if (raw.has("n2")) r->n2 = static_cast<plans::SecondSample>(i);
    if (auto refused = read_choice(raw, "r1", R1_WORDS, &i)) return refused;
    if (raw.has("r1")) r->r1_free = i == 1;
    if (auto refused = read_choice(raw, "minimise", plans::OBJECTIVE_WORDS, &i)) return refused;
    if (raw.has("minimise")) r->minimise = static_cast<DesignObjective>(i);
    double calls = static_cast<double>(r->max_calls);
    if (auto refused = read_count(raw, "max_calls", MAX_CALLS_RANGE, &calls)) return refused;
    r->max_calls = static_cast<std::int64_t>(calls);
    return read_count(raw, "max_c", MAX_C_RANGE, &r->max_c);
}

// The least-ATI request: process_average, the lot (lot or rectify) and one
// constraint (ltpd with beta, or aoql_limit).
Refused read_least_ati(RawRequest const& raw, plans::DesignRequest* r) {
    r->minimise = DesignObjective::Ati;
    if (raw.has("aql") || raw.has("alpha"))
        return usage_refusal("--aql and --alpha belong to the least-ASN designs; the least-ATI design has the process "
                             "average in place of the producer's point",
                             raw.has("aql") ? "aql" : "alpha");
    if (!raw.has("process_average"))
        return usage_refusal("--minimise ati needs --process-average P", "process_average");
    if (raw.has("ltpd") == raw.has("aoql_limit"))
        return usage_refusal("the least-ATI design takes one constraint: --ltpd P2 (with --beta B) or --aoql-limit L",
                             "ltpd");
    if (raw.has("beta") && !raw.has("ltpd")) return usage_refusal("--beta belongs to --ltpd", "beta");
    if (auto refused = read_fraction(raw, "process_average", &r->process_average)) return refused;
    if (auto refused = read_quality_point(raw, "ltpd", &r->ltpd)) return refused;
    if (auto refused = read_fraction(raw, "beta", &r->beta)) return refused;
    if (auto refused = read_fraction(raw, "aoql_limit", &r->aoql_limit)) return refused;
    if (auto refused = read_lot(raw, &r->model)) return refused;
    if (!r->model.rectifying())
        return usage_refusal("the least-ATI design needs a lot size: --lot N (lot-size model) or --rectify N "
                             "(binomial model, rectifying inspection of lots of N)",
                             "lot");
    if (!r->aoql_constraint() && !(r->process_average < r->ltpd))
        return usage_refusal("the process average must lie below the LTPD", "process_average");
    if (r->model.lot_size_model() && !r->aoql_constraint() && !(r->average_x() < r->ltpd_x()))
        return usage_refusal("in a lot of " + text::shortest(r->model.N) + " the process average and the LTPD give D = " +
                                 text::shortest(r->average_x()) + " and D = " + text::shortest(r->ltpd_x()) +
                                 " (D = round(P N)); they must differ",
                             "ltpd");
    return std::nullopt;
}

// Why a search that ran out of calls proves nothing of the rest of the space.
std::string stopped_text(plans::DesignResult const& found) {
    return "the search stopped after " + std::to_string(found.evaluations) +
           " PROBACC2 calls, before it covered the space; narrow it (a smaller --max-c, or n2 tied to n1)";
}

// The text's first lines: the two points (or the process average and the
// constraint), the model, the space.
std::string heading(DesignAnswer const& a) {
    plans::DesignRequest const& r = a.request.search;
    return (a.request.least_ati() ? render::ati_design_heading(r) : render::design_heading(r)) +
           "\nSearched: " + a.searched + "\n";
}

JsonValue least_ati_request_value(plans::DesignRequest const& r) {
    JsonValue v = JsonValue::object().add("process_average", JsonValue::number(r.process_average, text::DIGITS_SHORTEST));
    if (r.aoql_constraint()) return v.add("aoql_limit", JsonValue::number(r.aoql_limit, text::DIGITS_SHORTEST));
    return v.add("ltpd", JsonValue::number(r.ltpd, text::DIGITS_SHORTEST))
        .add("beta", JsonValue::number(r.beta, text::DIGITS_SHORTEST));
}

std::string timing_line(DesignAnswer const& a) {
    char timing[96];
    std::snprintf(timing, sizeof timing, "Search: %lld PROBACC2 calls, %.3f s\n",
                  static_cast<long long>(a.found.evaluations), a.seconds);
    return timing;
}

}  // namespace

Result<DesignRequest> read_design(RawRequest const& raw) {
    DesignRequest r;
    bool json = false;
    if (auto refused = read_flag(raw, "json", &json)) return *refused;
    r.form = json ? Form::Json : Form::Text;
    if (auto refused = read_digits(raw, !json, &r.digits)) return *refused;
    RawValue const* minimise = raw.find("minimise");
    const bool ati = raw.has("process_average") ||
                     (minimise && minimise->kind == RawValue::Kind::Text && minimise->text == "ati");
    if (ati) {
        if (auto refused = read_least_ati(raw, &r.search)) return *refused;
        if (auto refused = read_search(raw, &r.search)) return *refused;
        if (!r.least_ati()) return usage_refusal("--process-average belongs to --minimise ati", "process_average");
        return r;
    }
    if (raw.has("aoql_limit"))
        return usage_refusal("--aoql-limit belongs to the least-ATI design (--process-average P)", "aoql_limit");
    if (auto refused = read_lot(raw, &r.search.model)) return *refused;
    if (auto refused = read_risk_points(raw, true, &r.search)) return *refused;
    if (auto refused = read_search(raw, &r.search)) return *refused;
    return r;
}

Result<DesignAnswer> answer_design(plans::AcceptanceSource& source, DesignRequest const& request) {
    DesignAnswer a;
    a.request = request;
    plans::DesignRequest const& r = request.search;
    a.searched = render::design_space(r);
    // The search's calls keep every plan within the model's sizes and D
    // within the lot, so a failure names no option.
    plans::Outcome failure;
    const auto started = std::chrono::steady_clock::now();
    const auto found = plans::design_double(source, r, &failure);
    if (!found) return Refusal{plans::describe(failure), {}, exit_code_of(failure), false};
    a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    a.found = *found;
    Model const& model = r.model;
    plans::DoublePlan const& plan = a.found.plan;
    if (request.least_ati()) {
        a.single_ati = plans::design_single_ati(r);
        if (!a.found.found) return a;
        const auto at = plans::double_plan_measures(source, plan, model, r.average_x(), &failure);
        if (!at) return refusal_of(failure);
        a.at_average = *at;
        a.aoql = plans::double_plan_aoql(source, plan, model, &failure);
        if (!a.aoql) return refusal_of(failure);
        if (r.aoql_constraint()) {
            a.constraint = a.aoql->aoql;
        } else {
            const auto c = plans::ati_constraint_value(source, plan, r, &failure);
            if (!c) return refusal_of(failure);
            a.constraint = *c;
        }
        return a;
    }
    a.single = plans::design_single(r);
    if (!a.found.found) return a;
    const auto assessed = plans::assess_plan(source, plan, r, &failure);
    if (!assessed) return refusal_of(failure);
    a.assessment = *assessed;
    if (model.rectifying()) {
        a.aoql = plans::double_plan_aoql(source, plan, model, &failure);
        if (!a.aoql) return refusal_of(failure);
    }
    a.asn_max = plans::max_asn(plan, model);
    a.saving_aql = a.single.found ? a.single.plan.n - a.assessment.at_aql.asn : NAN;
    a.saving_ltpd = a.single.found ? a.single.plan.n - a.assessment.at_ltpd.asn : NAN;
    return a;
}

namespace {

using text::FieldKind;

// The members of either search's record; those of the other search, and
// all but the first three (and the note) without a plan, are left out.
bool with_plan(DesignAnswer const& a) { return a.found.found; }
bool least_asn(DesignAnswer const& a) { return a.found.found && !a.request.least_ati(); }
bool least_ati(DesignAnswer const& a) { return a.found.found && a.request.least_ati(); }
Model const& model_of(DesignAnswer const& a) { return a.request.search.model; }

constexpr Member<DesignAnswer> DESIGN_MEMBERS[] = {
    {{"found", FieldKind::Flag, "", ""}, [](DesignAnswer const& a) -> Value { return JsonValue::boolean(a.found.found); }},
    {{"complete", FieldKind::Flag, "", ""},
     [](DesignAnswer const& a) -> Value { return JsonValue::boolean(a.found.complete); }},
    {{"searched", FieldKind::Text, "", ""}, [](DesignAnswer const& a) -> Value { return JsonValue::text(a.searched); }},
    // Only when the budget of calls ran out.
    {{"note", FieldKind::Text, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (a.found.complete) return std::nullopt;
         return JsonValue::text((a.found.found ? "not proven least: " : "") + stopped_text(a.found));
     }},
    {{"model", FieldKind::Text, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!with_plan(a)) return std::nullopt;
         return JsonValue::text(model_of(a).name());
     }},
    {{"N", FieldKind::Count, "items", ""},
     [](DesignAnswer const& a) -> Value {
         if (!with_plan(a)) return std::nullopt;
         return model_of(a).lot_size_model() ? JsonValue::whole(model_of(a).N) : JsonValue();
     }},
    {{"second_sample", FieldKind::Text, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!with_plan(a)) return std::nullopt;
         return model_of(a).lot_size_model() ? JsonValue::text(plans::second_draw_name(model_of(a).second)) : JsonValue();
     }},
    {{"rectify", FieldKind::Count, "items", ""},
     [](DesignAnswer const& a) -> Value {
         if (!with_plan(a)) return std::nullopt;
         return model_of(a).rectify > 0 ? JsonValue::whole(model_of(a).rectify) : JsonValue();
     }},
    {{"objective", FieldKind::Text, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!least_ati(a)) return std::nullopt;
         return JsonValue::text("ati");
     }},
    // The risk points (least ASN), or the process average and the constraint.
    {{"request", FieldKind::Record, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!with_plan(a)) return std::nullopt;
         return a.request.least_ati() ? least_ati_request_value(a.request.search) : risk_request_value(a.request.search);
     }},
    {{"plan", FieldKind::Record, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!with_plan(a)) return std::nullopt;
         return plan_value(a.found.plan);
     }},
    {{"aql", FieldKind::Record, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!least_asn(a)) return std::nullopt;
         plans::Assessment const& s = a.assessment;
         return point_value(s.at_aql, model_of(a), s.producer_risk, a.request.search.alpha, s.producer_met,
                            a.request.digits);
     }},
    {{"ltpd", FieldKind::Record, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!least_asn(a)) return std::nullopt;
         plans::Assessment const& s = a.assessment;
         return point_value(s.at_ltpd, model_of(a), s.consumer_risk, a.request.search.beta, s.consumer_met,
                            a.request.digits);
     }},
    {{"at_average", FieldKind::Record, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!least_ati(a)) return std::nullopt;
         return measures_value(a.at_average, model_of(a), a.request.digits);
     }},
    // P(accept) at the LTPD, or the AOQL, and its limit.
    {{"constraint", FieldKind::Record, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!least_ati(a)) return std::nullopt;
         plans::DesignRequest const& r = a.request.search;
         return JsonValue::object()
             .add("measure", JsonValue::text(r.aoql_constraint() ? "aoql" : "pa_ltpd"))
             .add("value", JsonValue::number(a.constraint, a.request.digits))
             .add("at_most", JsonValue::number(r.aoql_constraint() ? r.aoql_limit : r.beta, text::DIGITS_SHORTEST));
     }},
    {{"asn_max", FieldKind::Expected, "items", ""},
     [](DesignAnswer const& a) -> Value {
         if (!least_asn(a)) return std::nullopt;
         return JsonValue::number(a.asn_max, a.request.digits);
     }},
    {{"aoql", FieldKind::Record, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!with_plan(a)) return std::nullopt;
         return aoql_value(model_of(a), a.aoql, a.request.digits);
     }},
    // The single plan for comparison, null when none meets the same request.
    {{"single", FieldKind::Record, "", ""},
     [](DesignAnswer const& a) -> Value {
         if (!with_plan(a)) return std::nullopt;
         const int digits = a.request.digits;
         if (a.request.least_ati()) {
             plans::SingleAtiDesign const& single = a.single_ati;
             if (!single.found) return JsonValue();
             return plan_value(single.plan)
                 .add("ati", JsonValue::number(single.at_average.ati, digits))
                 .add("pa", JsonValue::number(single.at_average.pa, digits))
                 .add("constraint", JsonValue::number(single.constraint, digits));
         }
         if (!a.single.found) return JsonValue();
         return plan_value(a.single.plan)
             .add("pa_aql", JsonValue::number(a.single.pa_aql, digits))
             .add("pa_ltpd", JsonValue::number(a.single.pa_ltpd, digits));
     }},
    {{"asn_saving", FieldKind::Record, "items", ""},
     [](DesignAnswer const& a) -> Value {
         if (!least_asn(a)) return std::nullopt;
         return JsonValue::object()
             .add("aql", JsonValue::number(a.saving_aql, a.request.digits))
             .add("ltpd", JsonValue::number(a.saving_ltpd, a.request.digits));
     }},
    {{"evaluations", FieldKind::Count, "calls", ""},
     [](DesignAnswer const& a) -> Value {
         if (!with_plan(a)) return std::nullopt;
         return JsonValue::whole(static_cast<double>(a.found.evaluations));
     }},
};

}  // namespace

std::vector<text::Field> design_fields() { return record_fields<DesignAnswer>(DESIGN_MEMBERS); }

JsonValue design_value(DesignAnswer const& a) { return record_value<DesignAnswer>(DESIGN_MEMBERS, a); }

std::string design_text(DesignAnswer const& a) {
    plans::DesignRequest const& r = a.request.search;
    Model const& model = r.model;
    const int digits = a.request.digits;
    if (!a.found.found) {
        if (!a.found.complete) return heading(a) + "\nNo plan: " + stopped_text(a.found) + ".\n";
        const char* what = a.request.least_ati() ? "the constraint" : "both risk points";
        return heading(a) + "\nNo plan in the searched space meets " + what +
               (r.max_c < 200 ? " (a larger --max-c may find one).\n" : ".\n");
    }
    plans::DoublePlan const& plan = a.found.plan;
    std::string s = heading(a);
    if (!a.found.complete) s += "\nNOT PROVEN LEAST: the best plan found so far; " + stopped_text(a.found) + ".\n";
    s += "\nPlan: " + plans::plan_text(plan) + "\n" + render::plan_in_words(plan, model) + "\n";
    if (a.request.least_ati()) {
        s += render::ati_lines(a.at_average, a.constraint, r, digits);
        if (!r.aoql_constraint()) s += render::aoql_line(model, a.aoql, digits);
        s += "\n" + render::single_ati_line(a.single_ati, r, digits) + "\n";
        return s + timing_line(a);
    }
    std::vector<std::vector<std::string>> rows = {render::points_heading(model)};
    for (auto& row : render::points_rows(r, a.assessment, digits)) rows.push_back(std::move(row));
    s += text::aligned_table(rows);
    s += "Largest ASN over " + std::string(model.quality_name()) + ": " + text::probability_text(a.asn_max, digits) +
         "\n";
    s += render::aoql_line(model, a.aoql, digits);
    s += "\n" + render::single_plan_line(a.single, digits) + "\n";
    if (a.single.found) s += render::asn_saving_line(a.single, a.assessment, digits) + "\n";
    return s + timing_line(a);
}

}  // namespace answers
