#include "plans/compare.h"

#include <algorithm>
#include <cmath>

#include "plans/first_failure.h"

namespace plans {

namespace {

// P(accept) of a plan: PROBACC2 for a double plan (through calls, which
// keep the first failure), the kernels for a single one.
PaFunction pa_function(FirstFailure& calls, Plan const& plan, Model const& model) {
    if (auto const* single = std::get_if<SinglePlan>(&plan))
        return [single, &model](double x) { return single_plan_pa(*single, model, x); };
    return [&calls, &plan](double x) { return calls.pa(std::get<DoublePlan>(plan), x); };
}

std::vector<double> qualities(std::vector<OcPoint> const& points) {
    std::vector<double> xs;
    for (OcPoint const& p : points) xs.push_back(p.x);
    return xs;
}

}  // namespace

std::string comparison_size_problem(ComparisonRequest const& request) {
    const std::size_t plans = request.plans.size();
    if (plans > MAX_COMPARED_PLANS)
        return std::to_string(plans) + " plans: a comparison takes at most " + std::to_string(MAX_COMPARED_PLANS);
    const long long values = static_cast<long long>(plans) * request.points;
    if (values > MAX_COMPARED_VALUES)
        return std::to_string(plans) + " plans of " + std::to_string(request.points) + " points are " +
               std::to_string(values) + " values; a comparison takes at most " + std::to_string(MAX_COMPARED_VALUES) +
               " (plans x --points): give fewer points or fewer plans";
    return "";
}

std::optional<std::vector<ComparedPlan>> compare_plans(AcceptanceSource& source, ComparisonRequest const& request,
                                                       ComparisonFailure* failure) {
    Model const& model = request.model;
    auto fail = [&](std::size_t i, Outcome const& outcome) {
        *failure = {i, outcome};
        return std::nullopt;
    };
    // Each plan's own curve (its risk points and range), a refused plan
    // reported before any work.
    double x_max = request.x_max;
    std::vector<OcCurve> own;
    for (std::size_t i = 0; i < request.plans.size(); ++i) {
        FirstFailure calls(source, model);
        const PaFunction pa = pa_function(calls, request.plans[i], model);
        pa(first_quality(model));
        if (!calls.failed()) own.push_back(acceptance_curve(pa, model, 2, request.x_max));
        if (calls.failed()) return fail(i, calls.failure());
        if (request.x_max <= 0) x_max = std::max(x_max, own.back().x_max);
    }
    std::vector<ComparedPlan> out;
    for (std::size_t i = 0; i < request.plans.size(); ++i) {
        Plan const& plan = request.plans[i];
        ComparedPlan c;
        c.plan = plan;
        FirstFailure calls(source, model);
        const OcCurve grid = acceptance_curve(pa_function(calls, plan, model), model, request.points, x_max);
        if (calls.failed()) return fail(i, calls.failure());
        c.curve = own[i];
        c.curve.table = grid.table;
        c.curve.fine = grid.fine;
        c.curve.x_max = grid.x_max;
        const std::vector<double> risk_x = {c.curve.producer.exists() ? c.curve.producer.x : 0.0,
                                            c.curve.consumer.exists() ? c.curve.consumer.x : 0.0};
        Outcome failed;
        const auto table = measures_over(source, plan, model, qualities(grid.table), &failed);
        const auto fine = table ? measures_over(source, plan, model, qualities(grid.fine), &failed) : std::nullopt;
        const auto risks = fine ? measures_over(source, plan, model, risk_x, &failed) : std::nullopt;
        if (!risks) return fail(i, failed);
        c.table = *table;
        c.fine = *fine;
        c.producer = (*risks)[0];
        c.consumer = (*risks)[1];
        if (model.rectifying()) {
            if (auto const* single = std::get_if<SinglePlan>(&plan)) {
                c.aoql = single_plan_aoql(*single, model);
            } else {
                c.aoql = double_plan_aoql(source, std::get<DoublePlan>(plan), model, &failed);
                if (!c.aoql) return fail(i, failed);
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace plans
