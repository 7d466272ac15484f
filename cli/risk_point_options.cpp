#include "cli/risk_point_options.h"

#include <cmath>
#include <cstdio>

#include "cli/commands.h"
#include "numeric/limits.h"
#include "render/plan_words.h"
#include "text/numbers.h"
#include "text/read_number.h"
#include "text/table.h"

namespace cli {

using namespace plans;
using namespace render;
using namespace text;

int read_points(ScannedWords const& scanned, char const* command, DesignRequest* r, int* digits) {
    if (scanned.has("--digits") && !parse_digits(scanned.options.at("--digits"), digits))
        return usage_error("--digits takes a whole number from 1 to 17", command);
    struct Fraction {
        char const* option;
        double* value;
        bool required;
    };
    const Fraction fractions[] = {
        {"--aql", &r->aql, true}, {"--alpha", &r->alpha, false}, {"--ltpd", &r->ltpd, true}, {"--beta", &r->beta, false}};
    for (Fraction const& f : fractions) {
        if (!scanned.has(f.option)) {
            if (f.required) return usage_error(std::string(f.option) + " is required", command);
            continue;
        }
        const NumberText n = parse_number(scanned.options.at(f.option));
        if (!n.ok) return usage_error(std::string(f.option) + ": " + n.error, command);
        if (!(n.value > 0 && n.value < 1))
            return usage_error(std::string(f.option) + " takes a number between 0 and 1 (here " +
                                   scanned.options.at(f.option) + ")",
                               command);
        *f.value = n.value;
    }
    if (!(r->aql < r->ltpd)) return usage_error("the AQL must lie below the LTPD", command);
    if (scanned.has("--lot") && scanned.has("--rectify"))
        return usage_error("--lot and --rectify exclude each other: with --lot the lot is N", command);
    for (char const* option : {"--lot", "--rectify"}) {
        if (!scanned.has(option)) continue;
        const auto n = parse_whole(scanned.options.at(option), 2, LARGEST_COUNT);
        if (!n)
            return usage_error(std::string(option) + " takes a whole lot size from 2 to " + shortest(LARGEST_PARAMETER),
                               command);
        if (std::string(option) == "--lot") {
            r->model.kind = plans::ModelKind::LotSize;
            r->model.N = static_cast<double>(*n);
        } else {
            r->model.rectify = static_cast<double>(*n);
        }
    }
    if (r->model.lot_size_model() && !(r->aql_x() < r->ltpd_x()))
        return usage_error("in a lot of " + shortest(r->model.N) + " the AQL and the LTPD give D = " +
                               shortest(r->aql_x()) + " and D = " + shortest(r->ltpd_x()) +
                               " (D = round(P N)); they must differ",
                           command);
    return EXIT_OK;
}

std::string points_table(DesignRequest const& r, Assessment const& a, int digits) {
    std::vector<std::vector<std::string>> rows = {points_heading(r.model)};
    for (auto& row : points_rows(r, a, digits)) rows.push_back(std::move(row));
    return aligned_table(rows);
}

std::optional<Aoql> aoql_of(AcceptanceSource& source, DoublePlan const& plan, Model const& model, Outcome* failure,
                            bool* failed) {
    *failed = false;
    if (!model.rectifying()) return std::nullopt;
    auto a = double_plan_aoql(source, plan, model, failure);
    *failed = !a;
    return a;
}

int report_failure(std::string const& message, Outcome const& failure) {
    std::fprintf(stderr, "probacc2: %s\n", message.c_str());
    return exit_code_of(failure);
}

}  // namespace cli
