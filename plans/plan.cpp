#include "plans/plan.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/host_values.h"
#include "numeric/limits.h"

#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"

namespace plans {

using text::shortest;

std::string plan_text(DoublePlan const& p) {
    return "c1 = " + shortest(p.c1) + ", r1 = " + shortest(p.r1) + ", c2 = " + shortest(p.c2) +
           ", n1 = " + shortest(p.n1) + ", n2 = " + shortest(p.n2);
}

std::string plan_text(SinglePlan const& p) { return "n = " + shortest(p.n) + ", c = " + shortest(p.c); }

std::string plan_text(Plan const& plan) {
    return std::visit([](auto const& p) { return plan_text(p); }, plan);
}

std::string plan_text(DoublePlan const& plan, Model const& model) {
    std::string t = plan_text(plan);
    if (model.lot_size_model()) t += ", lot N = " + shortest(model.N);
    return t;
}

char const* second_draw_name(SecondDraw second) {
    return second == SecondDraw::RemainingLot ? "remaining" : "whole";
}

bool second_draw_of(std::string const& word, SecondDraw* second) {
    if (word == "whole") *second = SecondDraw::WholeLot;
    else if (word == "remaining") *second = SecondDraw::RemainingLot;
    else return false;
    return true;
}

std::string second_draw_words(Model const& model) {
    if (!model.lot_size_model()) return {};
    return model.remaining_lot() ? "the second sample is drawn from the N - n1 items the first sample left"
                                 : "the second sample is drawn from the whole lot of N items (as PROBACC2 computes it)";
}

std::string plan_label(Plan const& plan) {
    if (auto const* s = std::get_if<SinglePlan>(&plan)) return "single " + shortest(s->n) + "," + shortest(s->c);
    DoublePlan const& d = std::get<DoublePlan>(plan);
    return "double " + shortest(d.c1) + "," + shortest(d.r1) + "," + shortest(d.c2) + "," + shortest(d.n1) + "," +
           shortest(d.n2);
}

bool parse_plan(std::string const& word, Plan* plan, std::string* error) {
    std::vector<double> values;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = word.find(',', from);
        const std::string field = word.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const text::NumberText n = text::parse_number(field, MISSING_VALUE);
        if (!n.ok) {
            *error = "plan " + text::quoted_input(word) + ": " + n.error;
            return false;
        }
        values.push_back(n.value);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (values.size() == 5) {
        *plan = DoublePlan{values[0], values[1], values[2], values[3], values[4]};
        return true;
    }
    if (values.size() == 2) {
        *plan = SinglePlan{values[0], values[1]};
        return true;
    }
    *error = "plan " + text::quoted_input(word) + ": a plan is c1,r1,c2,n1,n2 (double) or n,c (single), got " +
             std::to_string(values.size()) + (values.size() == 1 ? " number" : " numbers");
    return false;
}

void take_whole_parts(DoublePlan* plan) {
    for (double* v : {&plan->c1, &plan->r1, &plan->c2, &plan->n1, &plan->n2})
        if (std::isfinite(*v)) *v = std::floor(*v);
}

std::optional<std::string> single_plan_problem(SinglePlan* plan, bool* missing) {
    *missing = false;
    for (auto [name, value] : {std::pair{"n", plan->n}, std::pair{"c", plan->c}}) {
        if (std::isfinite(value)) continue;
        *missing = true;
        const bool absent = std::bit_cast<std::uint64_t>(value) == MISSING_VALUE_BITS;
        return std::string(name) + " refused: the value is " + (absent ? "missing" : "not finite") + " (here " + name +
               " = " + (absent ? "." : shortest(value)) + ")";
    }
    plan->n = std::floor(plan->n);
    plan->c = std::floor(plan->c);
    if (plan->n < 1 || plan->n > LARGEST_PARAMETER)
        return "n refused: the sample size must be a whole number from 1 to " + shortest(LARGEST_PARAMETER) +
               " (here n = " + shortest(plan->n) + ")";
    if (plan->c < 0 || plan->c > plan->n)
        return "c refused: the acceptance number must be from 0 to n (here c = " + shortest(plan->c) + ")";
    return std::nullopt;
}

std::vector<double> probacc2_arguments(DoublePlan const& plan, Model const& model, double x) {
    std::vector<double> args = {plan.c1, plan.r1, plan.c2, plan.n1, plan.n2, x};
    if (model.lot_size_model()) args.push_back(model.N);
    return args;
}

}  // namespace plans
