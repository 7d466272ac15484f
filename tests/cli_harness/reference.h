// The reference values of tests/data/cli_reference.txt (exact fractions and
// 50-digit mpmath, written by tools/make_cli_reference.py) and the
// comparison with them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "cli_harness/output_text.h"

// Each program uses a part of the harness; the rest is not a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace {

struct ValueCase {
    std::vector<std::string> args;
    double expected;
};
struct RiskCase {
    std::string model;              // "binomial" or "lot"
    std::vector<std::string> plan;  // c1 r1 c2 n1 n2 (and N for lot)
    double target;
    double expected;
};
struct Reference {
    std::vector<ValueCase> values;
    std::vector<RiskCase> risks;
};

Reference const& reference() {
    static Reference ref = [] {
        Reference r;
        std::ifstream f(TIRSOLEK_SOURCE_DIR "/tests/data/cli_reference.txt");
        for (std::string line; std::getline(f, line);) {
            if (line.empty() || line[0] == '#') continue;
            auto w = words(line);
            if (w[0] == "value") {
                const int n = std::stoi(w[1]);
                r.values.push_back({std::vector<std::string>(w.begin() + 2, w.begin() + 2 + n), to_double(w.back())});
            } else if (w[0] == "risk") {
                const std::size_t n = w[1] == "lot" ? 6 : 5;
                r.risks.push_back({w[1], std::vector<std::string>(w.begin() + 2, w.begin() + 2 + n),
                                   to_double(w[2 + n]), to_double(w.back())});
            }
        }
        return r;
    }();
    return ref;
}

double reference_value(std::vector<std::string> const& args) {
    for (auto const& v : reference().values)
        if (v.args == args) return v.expected;
    ADD_FAILURE() << "no reference for " << ::testing::PrintToString(args);
    return NAN;
}

double reference_risk(std::string const& model, std::vector<std::string> const& plan, double target) {
    for (auto const& r : reference().risks)
        if (r.model == model && r.plan == plan && r.target == target) return r.expected;
    ADD_FAILURE() << "no risk reference";
    return NAN;
}

// The kernels are accurate to a few units in the 13th digit or better.
void expect_close(double actual, double expected, double relative, std::string const& what) {
    EXPECT_LE(std::fabs(actual - expected), relative * std::fabs(expected) + 1e-300)
        << what << ": got " << actual << ", expected " << expected;
}

}  // namespace

#pragma GCC diagnostic pop
