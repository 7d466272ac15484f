#include "cli/options/standard_plans.h"

#include "answers/standard_reading.h"
#include "render/standard_plan_text.h"

#include "text/numbers.h"

namespace cli {

using namespace text;

namespace {

std::string whole(double v) { return shortest(v); }

}  // namespace

std::string standard_plan_word(plans::StandardPlan const& plan) {
    if (plan.single) return whole(plan.single_plan.n) + "," + whole(plan.single_plan.re - 1);
    const plans::DoublePlan f = plans::lot_acceptance_plan(plan.double_plan);
    return whole(f.c1) + "," + whole(f.r1) + "," + whole(f.c2) + "," + whole(f.n1) + "," + whole(f.n2);
}

bool expand_standard_plans(std::string const& command, std::vector<std::string>* words,
                           std::vector<plans::StandardPlan>* found, std::string* error) {
    std::vector<std::string> out;
    const std::string inline_prefix = std::string(STANDARD_OPTION) + "=";
    for (std::size_t i = 0; i < words->size(); ++i) {
        std::string const& word = (*words)[i];
        if (word == "--") {
            out.insert(out.end(), words->begin() + static_cast<long>(i), words->end());
            break;
        }
        std::string text;
        if (word == STANDARD_OPTION) {
            if (i + 1 >= words->size()) {
                *error = std::string("option ") + STANDARD_OPTION + " needs a value, LOT:LEVEL:AQL[:INSPECTION]";
                return false;
            }
            text = (*words)[++i];
        } else if (word.rfind(inline_prefix, 0) == 0) {
            text = word.substr(inline_prefix.size());
        } else {
            out.push_back(word);
            continue;
        }
        const plans::StandardReference ref = answers::read_standard_reference(text);
        if (!ref.request) {
            *error = std::string(STANDARD_OPTION) + ": " + ref.error;
            return false;
        }
        const plans::StandardLookup lookup = plans::look_up_standard_plan(*ref.request);
        if (!lookup.plan) {
            *error = std::string(STANDARD_OPTION) + ": " + lookup.error;
            return false;
        }
        plans::StandardPlan const& plan = *lookup.plan;
        if (plan.single) {
            if (command != "compare") {
                *error = plan.reference() + " says * (use the single plan " + render::table_plan_text(plan.single_plan) +
                         "); " + command + " takes a double plan: 'probacc2 compare " + STANDARD_OPTION + " " + text +
                         "' shows the single plan";
                return false;
            }
            out.push_back(standard_plan_word(plan));
        } else if (command == "compare") {
            out.push_back(standard_plan_word(plan));
        } else {
            const plans::DoublePlan f = plans::lot_acceptance_plan(plan.double_plan);
            for (double v : {f.c1, f.r1, f.c2, f.n1, f.n2}) out.push_back(whole(v));
        }
        found->push_back(plan);
    }
    *words = out;
    return true;
}

}  // namespace cli
