#include "web/core/page_report.h"

#include "render/design_words.h"
#include "render/plan_words.h"
#include "text/numbers.h"
#include "text/quote.h"

namespace page {

using namespace plans;
using text::json_string;
using text::probability_text;
using text::shortest;

namespace {

constexpr int DIGITS = 6;

}  // namespace

std::string json_strings(std::vector<std::string> const& items) {
    std::string s = "[";
    for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + json_string(items[i]);
    return s + "]";
}

std::string json_table(std::vector<std::string> const& columns, std::vector<std::vector<std::string>> const& rows) {
    std::string s = "{\"columns\": " + json_strings(columns) + ", \"rows\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) s += (i ? ", " : "") + json_strings(rows[i]);
    return s + "]}";
}

std::string assessment_words(DesignRequest const& p, Assessment const& a) {
    Model const& m = p.model;
    auto point = [&](char const* whose, char const* name, double x, double risk, double limit, bool met) {
        return std::string(whose) + " risk at the " + name + " (" + m.quality_name() + " = " +
               render::quality_text(m, x, DIGITS) + ") is " + probability_text(risk, DIGITS) +
               (met ? ", within " : ", above ") + shortest(limit);
    };
    return render::assessment_verdict(a) + " The " +
           point("producer's", "AQL", a.at_aql.x, a.producer_risk, p.alpha, a.producer_met) + "; the " +
           point("consumer's", "LTPD", a.at_ltpd.x, a.consumer_risk, p.beta, a.consumer_met) + ".";
}

std::string assessment_table(DesignRequest const& r, Assessment const& a) {
    return json_table(render::points_heading(r.model), render::points_rows(r, a, DIGITS));
}

std::vector<std::string> design_lines(DesignRequest const& request, DesignResult const& found,
                                      std::optional<Assessment> const& a, SingleDesign const& single) {
    Model const& model = request.model;
    std::vector<std::string> lines = {render::design_heading(request), "Searched: " + render::design_space(request)};
    const std::string stopped = "the search stopped after " + std::to_string(found.evaluations) +
                                " PROBACC2 calls, before it covered the space; narrow it (n2 tied to n1, or r1 = c2 + 1)";
    if (!found.complete && !found.found) {
        lines.push_back("No plan: " + stopped + ".");
        return lines;
    }
    // A plan found before the budget ran out: the best so far, shown as the
    // tool shows it, marked.
    if (!found.complete) lines.push_back("NOT PROVEN LEAST: the best plan found so far; " + stopped + ".");
    if (!found.found || !a) {
        lines.push_back("No plan in the searched space meets both risk points.");
        return lines;
    }
    lines.push_back("Plan: " + plan_text(found.plan));
    lines.push_back(render::plan_in_words(found.plan, model));
    lines.push_back("Largest ASN over " + std::string(model.quality_name()) + ": " +
                    probability_text(max_asn(found.plan, model), DIGITS));
    lines.push_back(render::single_plan_line(single, DIGITS));
    if (single.found) lines.push_back(render::asn_saving_line(single, *a, DIGITS));
    lines.push_back("Search: " + std::to_string(found.evaluations) + " PROBACC2 calls");
    return lines;
}

std::string design_table(DesignResult const& found, Assessment const& a, SingleDesign const& single) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"double", plan_text(found.plan), probability_text(a.at_aql.pa, DIGITS),
                    probability_text(a.at_ltpd.pa, DIGITS), probability_text(a.at_aql.asn, DIGITS),
                    probability_text(a.at_ltpd.asn, DIGITS)});
    if (single.found)
        rows.push_back({"single", plan_text(single.plan), probability_text(single.pa_aql, DIGITS),
                        probability_text(single.pa_ltpd, DIGITS), shortest(single.plan.n), shortest(single.plan.n)});
    return json_table({"", "plan", "P(accept) at the AQL", "P(accept) at the LTPD", "ASN at the AQL", "ASN at the LTPD"},
                      rows);
}

}  // namespace page
