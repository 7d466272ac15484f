#include "cli/options/risk_point_options.h"

#include <cmath>
#include <cstdio>

#include "cli/commands/commands.h"
#include "cli/options/plan_options.h"
#include "render/plan_words.h"
#include "text/numbers.h"
#include "text/table.h"

namespace cli {

using namespace plans;
using namespace render;
using namespace text;

int read_points(ScannedWords const& scanned, char const* command, DesignRequest* r, int* digits) {
    if (const int code = read_digits(scanned, command, !scanned.has("--json"), digits); code != EXIT_OK) return code;
    if (const int code = read_lot(scanned, command, &r->model); code != EXIT_OK) return code;
    return read_risk_points(scanned, command, true, r);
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
