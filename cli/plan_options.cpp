#include "cli/plan_options.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "cli/commands.h"
#include "text/numbers.h"
#include "text/read_number.h"

namespace cli {

using namespace plans;
using text::NumberText;
using text::parse_number;
using text::parse_whole;
using text::shortest;

int read_lot_options(ScannedWords const& scanned, char const* command, Model* model) {
    if (scanned.has("--lot") && scanned.has("--rectify"))
        return usage_error("--lot and --rectify exclude each other", command);
    for (std::string option : {"--lot", "--rectify"}) {
        if (!scanned.has(option)) continue;
        const NumberText n = parse_number(scanned.options.at(option));
        if (!n.ok || !std::isfinite(n.value) || n.value < 1)
            return usage_error(option + " takes a lot size of at least 1", command);
        if (option == "--lot") {
            model->kind = ModelKind::LotSize;
            model->N = std::floor(n.value);
        } else {
            model->rectify = std::floor(n.value);
        }
    }
    return EXIT_OK;
}

int read_grid_options(ScannedWords const& scanned, char const* command, Model const& model, int* points,
                      double* x_max) {
    if (scanned.has("--points")) {
        const auto k = parse_whole(scanned.options.at("--points"), 2, 100000);
        if (!k) return usage_error("--points takes a whole number from 2 to 100000", command);
        *points = static_cast<int>(*k);
    }
    if (scanned.has("--max")) {
        const NumberText n = parse_number(scanned.options.at("--max"));
        if (!n.ok || !std::isfinite(n.value) || n.value <= 0 || n.value > model.quality_max() ||
            (model.lot_size_model() && n.value < 1))
            return usage_error(model.lot_size_model() ? "--max takes a D from 1 to the lot size" : "--max takes a p above 0 and at most 1",
                               command);
        *x_max = model.lot_size_model() ? std::floor(n.value) : n.value;
    }
    return EXIT_OK;
}

int open_module(ModuleSession& session, std::string const& path) {
    std::string error;
    if (session.open(path, &error)) return EXIT_OK;
    std::fprintf(stderr, "probacc2: %s\n", error.c_str());
    return EXIT_SYSTEM;
}

std::string refusal_message(Outcome failure, DoublePlan const& plan, Model const& model) {
    if (failure.position == 6) failure.position = 0;
    const std::string message = describe(failure);
    if (failure.position == 7 && failure.kind == OutcomeKind::Invalid && !(model.N < 0)) {
        // The commands keep D within the lot, so only n1 + n2 can exceed it.
        const double n = std::floor(plan.n1) + std::floor(plan.n2);
        return "--lot N refused: the lot size must be at least n1 + n2 (here n1 + n2 = " + shortest(n) +
               ", N = " + shortest(std::floor(model.N)) + "); status " + std::to_string(failure.status) + " (" +
               status_name(failure.status) + ")";
    }
    if (failure.position == 7) return "--lot N " + message.substr(message.find("refused"));
    return message;
}

}  // namespace cli
