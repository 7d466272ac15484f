#include "plans/plan.h"

#include "text/numbers.h"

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

std::string plan_label(Plan const& plan) {
    if (auto const* s = std::get_if<SinglePlan>(&plan)) return "single " + shortest(s->n) + "," + shortest(s->c);
    DoublePlan const& d = std::get<DoublePlan>(plan);
    return "double " + shortest(d.c1) + "," + shortest(d.r1) + "," + shortest(d.c2) + "," + shortest(d.n1) + "," +
           shortest(d.n2);
}

std::vector<double> probacc2_arguments(DoublePlan const& plan, Model const& model, double x) {
    std::vector<double> args = {plan.c1, plan.r1, plan.c2, plan.n1, plan.n2, x};
    if (model.lot_size_model()) args.push_back(model.N);
    return args;
}

}  // namespace plans
