// Shared by the PROBACC2 model tests: calls through the reference host, the
// committed table of exact acceptance probabilities, and a deterministic
// generator for random plans.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/argument_text.h"
#include "host/refhost.h"
#include "tests/splitmix64.h"
#include "reference_data.h"

namespace probacc2_test {

constexpr std::uint64_t MISSING_BITS = 0xFFFFD10000000000ull;
constexpr std::int32_t OK = 0;
constexpr std::int32_t BAD = 120833;

// The module loaded once per test program, as the host loads it.
inline refhost::Host& host() {
    static refhost::Host* h = [] {
        auto* loaded = new refhost::Host;
        std::string error;
        if (!loaded->load(TIRSOLEK_MODULE_PATH, &error)) ADD_FAILURE() << "cannot load module: " << error;
        return loaded;
    }();
    return *h;
}

inline refhost::Call probacc2(std::vector<double> const& args) { return host().call("PROBACC2", args); }

inline bool no_flag_set(refhost::Call const& c) {
    for (auto f : c.flags)
        if (f != 0) return false;
    return true;
}

// One row of tests/data/probacc2_reference.txt.
struct ReferencePlan {
    int group;  // 0 grid, 1 first term underflows, 2 subnormal p
    std::vector<double> args;
    double exact;
};

inline std::vector<ReferencePlan> reference_plans(int argument_count) {
    std::vector<ReferencePlan> plans;
    for (auto const& r : reference::read_rows("probacc2_reference.txt")) {
        if (r.size() != 10 || static_cast<int>(r[1]) != argument_count) continue;
        ReferencePlan p;
        p.group = static_cast<int>(r[0]);
        p.args.assign(r.begin() + 2, r.begin() + 2 + argument_count);
        p.exact = r[9];
        plans.push_back(p);
    }
    return plans;
}

inline std::string describe(std::vector<double> const& args) { return refhost::argument_text(args); }

// A walk of the definition, written separately in each model's test: the
// status, the value and the first term it carried.
struct Literal {
    std::int32_t status;
    double value;
    double first_term;
};

// A probability outside [0, 1] is brought to its nearer end: above 1 gives 1,
// below 0 gives +0.
inline double clamped_probability(double v) { return v > 1.0 ? 1.0 : v < 0.0 ? 0.0 : v; }

// Every plan whose literal walk starts from a normal first term gives the
// literal walk's status and result bits through the module (a successful
// result clamped to [0, 1], as the module gives it).
template <typename LiteralWalk>
void expect_bit_identical_to_literal(std::vector<std::vector<double>> const& plans, LiteralWalk literal) {
    int compared = 0;
    for (auto const& a : plans) {
        const Literal lit = literal(a);
        if (!(lit.first_term >= DBL_MIN)) continue;
        const auto c = probacc2(a);
        ASSERT_EQ(c.status, lit.status) << describe(a);
        const double want = lit.status == OK ? clamped_probability(lit.value) : lit.value;
        EXPECT_EQ(reference::bits_of(c.value), reference::bits_of(want))
            << describe(a) << " got " << c.value << " walk " << lit.value;
        ++compared;
    }
    EXPECT_GT(compared, 2000);
}

// Huge arguments end with a valid outcome and raise nothing: STATUS_OK with a
// probability in [0, 1], or STATUS_BAD_ARGUMENT with the missing value or a
// finite partial sum; never a flag.
inline void expect_valid_outcomes(std::vector<std::vector<double>> const& cases) {
    refhost::start_recording_exceptions();
    for (auto const& args : cases) {
        const auto r = probacc2(args);
        if (r.status == OK) {
            EXPECT_TRUE(r.value >= 0.0 && r.value <= 1.0) << describe(args) << " " << r.value;
        } else {
            EXPECT_EQ(r.status, BAD) << describe(args);
            EXPECT_TRUE(r.value_bits == MISSING_BITS || std::isfinite(r.value)) << describe(args);
        }
        EXPECT_TRUE(no_flag_set(r)) << describe(args);
    }
    EXPECT_TRUE(refhost::take_recorded_exceptions().empty());
    refhost::stop_recording_exceptions();
}

// Deterministic across platforms: splitmix64 and explicit mappings.
struct Random {
    std::uint64_t state;
    std::uint64_t next() { return splitmix64_next(&state); }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    double whole(double lo, double hi) { return lo + std::floor(uniform() * (hi - lo + 1.0)); }
};

// The plans of the literal-walk comparison: the grid rows of the reference
// table, then 1500 random plans with both samples up to max_sample, for long
// walks over the bulk, r1 above n1 and c2 below the mode. model_arguments(rng,
// plan) appends the model's own arguments to the five plan values.
template <typename ModelArguments>
std::vector<std::vector<double>> comparison_plans(int argument_count, std::uint64_t seed, double max_sample,
                                                  ModelArguments model_arguments) {
    std::vector<std::vector<double>> plans;
    for (auto const& plan : reference_plans(argument_count))
        if (plan.group == 0) plans.push_back(plan.args);
    Random rng{seed};
    for (int i = 0; i < 1500; ++i) {
        const double n1 = rng.whole(1, max_sample), n2 = rng.whole(1, max_sample);
        const double c1 = rng.whole(0, n1 / 2);
        const double r1 = c1 + rng.whole(2, 400);
        const double c2 = c1 + rng.whole(1, 500);
        std::vector<double> plan = {c1, r1, c2, n1, n2};
        model_arguments(rng, plan);
        plans.push_back(plan);
    }
    return plans;
}

}  // namespace probacc2_test
