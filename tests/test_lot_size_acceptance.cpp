// PROBACC2 in its seven-argument form (lot-size model), end to end through
// the reference host: worked examples, shortcuts, failure statuses for lots
// above 2147483647, plans whose first term underflows, adversarial sizes that
// must end, and accuracy against exact probabilities.
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/kernels.h"
#include "probacc2_test_support.h"

using namespace probacc2_test;

namespace {

struct Expected {
    std::vector<double> args;
    double value;
    double tolerance;  // half a unit of the last digit given
};

TEST(LotSizeAcceptance, WorkedExamples) {
    const Expected cases[] = {
        // 1/12 + 5/12 * 1/12: the second sample is drawn against the whole lot.
        {{0, 2, 1, 5, 5, 3, 10}, 17.0 / 144.0, 1e-16},
        {{1, 4, 4, 50, 100, 10, 1000}, 0.99126503, 5e-9},
        {{2, 9, 9, 10, 5, 15, 20}, 0.08969627, 5e-9},  // c1 < lower1
    };
    for (auto const& c : cases) {
        const auto r = probacc2(c.args);
        EXPECT_EQ(r.status, OK) << describe(c.args);
        EXPECT_NEAR(r.value, c.value, c.tolerance) << describe(c.args);
        EXPECT_TRUE(no_flag_set(r));
    }
}

TEST(LotSizeAcceptance, ExactlyOneWhenTheFirstStageCoversTheSupport) {
    // 0 < D < N and c1 >= min(D, n1): the first stage stores 1 (or hyper_cdf
    // gives 1 at the top of the range) and no count of the walk is possible.
    const std::vector<std::vector<double>> cases = {
        {3, 5, 4, 5, 5, 3, 10}, {4, 9, 6, 5, 5, 3, 10}, {5, 8, 7, 5, 5, 8, 12}, {9, 12, 10, 9, 30, 500, 1000}};
    for (auto const& args : cases) {
        const auto r = probacc2(args);
        EXPECT_EQ(r.status, OK) << describe(args);
        EXPECT_EQ(r.value, 1.0) << describe(args);
    }
}

TEST(LotSizeAcceptance, PathsWithoutATermAnswerForAnyLotSize) {
    const Expected cases[] = {
        {{0, 2, 1, 5, 5, 0, 3e9}, 1.0, 0.0},                      // D = 0
        {{0, 2, 1, 5, 5, 3e9, 3e9}, 0.0, 0.0},                    // D = N
        {{1e300, 2e300, 3e300, 5e299, 5e299, 0, 2e300}, 1.0, 0.0},
        {{1e300, 2e300, 3e300, 5e299, 5e299, 2e300, 2e300}, 0.0, 0.0},
        {{60, 70, 65, 50, 100, 1e9, 3e9}, 1.0, 0.0},              // c1 above upper1
        // c1 < lower1 = 90 and r1 - 1 below it: the walk is empty.
        {{1, 40, 200, 100, 100, 3e9 - 10, 3e9}, 0.0, 0.0},
        // Every second stage settled to 0: c2 - k < lower2 = 90 for all k.
        {{1, 100, 170, 100, 100, 3e9 - 10, 3e9}, 0.0, 0.0},
    };
    for (auto const& c : cases) {
        const auto r = probacc2(c.args);
        EXPECT_EQ(r.status, OK) << describe(c.args);
        EXPECT_EQ(reference::bits_of(r.value), reference::bits_of(c.value)) << describe(c.args);
    }
}

TEST(LotSizeAcceptance, LotsAboveTheKernelBound) {
    constexpr double T56 = 72057594037927936.0;  // 2^56
    // First stage through hyper_cdf: MISSING_VALUE.
    for (auto const& args : std::vector<std::vector<double>>{
             {1, 4, 4, 50, 100, 10, 3e9}, {1, 4, 4, 50, 100, 10, 2147483648}, {0, 2, 1, 5, 5, 3, T56}}) {
        const auto r = probacc2(args);
        EXPECT_EQ(r.status, BAD) << describe(args);
        EXPECT_EQ(r.value_bits, MISSING_BITS) << describe(args);
        EXPECT_TRUE(no_flag_set(r)) << describe(args);
    }
    // First stage 0 (c1 < lower1), then a count whose term is needed: the
    // partial sum, 0. At 2^56 the log-gamma sums would give a "probability"
    // far above 1.
    for (auto const& args : std::vector<std::vector<double>>{
             {1, 45, 140, 50, 100, 3e9 - 10, 3e9},      // second stage through hyper_cdf
             {1, 45, 500, 50, 100, 3e9 - 10, 3e9},      // second stage settled to 1
             {1, 45, 150, 50, 100, 2147483648.0 - 10, 2147483648.0},
             {0, 60, 1e6, 50, 100, T56 - 20, T56}}) {
        const auto r = probacc2(args);
        EXPECT_EQ(r.status, BAD) << describe(args);
        EXPECT_EQ(reference::bits_of(r.value), reference::bits_of(0.0)) << describe(args);
        EXPECT_TRUE(no_flag_set(r)) << describe(args);
    }
    // The largest lot the kernels accept still gives a probability.
    const auto r = probacc2({1, 4, 4, 50, 100, 10, 2147483647});
    EXPECT_EQ(r.status, OK);
    EXPECT_NEAR(r.value, 1.0, 1e-9);
}

TEST(LotSizeAcceptance, FirstTermThatUnderflowsIsNotCarried) {
    int seen = 0;
    for (auto const& plan : reference_plans(7)) {
        if (plan.group != 1) continue;
        const auto c = probacc2(plan.args);
        EXPECT_EQ(c.status, OK) << describe(plan.args);
        EXPECT_NEAR(c.value, plan.exact, 1e-14 * std::fmax(100.0, plan.args[6])) << describe(plan.args);
        ++seen;
    }
    EXPECT_GT(seen, 10);
}

TEST(LotSizeAcceptance, HugeValuesEndWithAValidOutcome) {
    constexpr double T53 = 9007199254740992.0;  // 2^53
    const std::vector<std::vector<double>> cases = {
        {0, T53, T53, T53 / 4, T53 / 4, T53 / 2, T53},
        {T53 - 2, T53, T53 + 2, T53, T53, T53, 2 * T53 + 4},
        {0, 1e300, 1e300, 1e299, 1e299, 5e299, 1e300},
        {1, 1e300, 1e300, 1e299, 1e299, 9e299, 1e300},
        {1e300, 1.5e300, 1.2e300, 1e300, 1e300, 5e299, 1e301},
        {0, 1e300, 1e300, 1e9, 1e9, 1e9, 2147483647},        // walk over the bulk, q = 1
        {0, 1e300, 5e8, 1e9, 1e9, 1e9, 2147483647},          // the same with hyper_cdf
        {0, 1e300, 1e300, 2147483646, 1, 2147483646, 2147483647},
        {1e9, 1e300, 1e300, 2147483647 - 1e9, 1e9, 1e9, 2147483647},
        {0, T53, T53, 1e9, 1e9, 1e9, 2147483647},
        {0, T53 + 1, T53 + 2, 1e9, 1e9, 1e9, T53},
    };
    expect_valid_outcomes(cases);
}

TEST(LotSizeAcceptance, AccuracyAgainstExactProbabilities) {
    const auto plans = reference_plans(7);
    ASSERT_GT(plans.size(), 1000u);
    refhost::start_recording_exceptions();
    double worst = 0.0;
    for (auto const& plan : plans) {
        const auto c = probacc2(plan.args);
        ASSERT_EQ(c.status, OK) << describe(plan.args);
        const double err = std::fabs(c.value - plan.exact);
        EXPECT_LE(err, 1e-14 * std::fmax(100.0, plan.args[6]))
            << describe(plan.args) << " got " << c.value << " exact " << plan.exact;
        worst = std::fmax(worst, err);
    }
    EXPECT_TRUE(refhost::take_recorded_exceptions().empty());
    refhost::stop_recording_exceptions();
    RecordProperty("worst_absolute_error", testing::PrintToString(worst));
}

// The walk of the definition, taken count by count with nothing skipped: the
// first term from its nine log-gamma values, later terms by the term ratio,
// result <- q * t + result. Used where its first term is a normal number.
Literal literal_lot_size(double c1, double r1, double c2, double n1, double n2, double D, double N) {
    if (D == 0.0) return {OK, 1.0, 1.0};
    if (D == N) return {OK, 0.0, 1.0};
    const double lower1 = std::fmax(0.0, n1 - N + D), upper1 = std::fmin(D, n1);
    const double lower2 = std::fmax(0.0, n2 - N + D), upper2 = std::fmin(D, n2);
    double result;
    if (c1 < lower1) {
        result = 0.0;
    } else if (c1 > upper1) {
        result = 1.0;
    } else if (hyper_cdf(N, D, n1, c1, &result) != 0) {
        return {BAD, 0.0, 1.0};
    }
    bool first = true;
    double t = 0.0, t0 = 1.0;
    for (double k = r1 - 1.0; k >= c1 + 1.0; k -= 1.0) {
        if (k < lower1 || k > upper1) continue;
        if (first) {
            const double gN = log_gamma(1.0 + N), gD = log_gamma(1.0 + D), gND = log_gamma(1.0 + N - D);
            const double gn = log_gamma(1.0 + n1), gNn = log_gamma(1.0 + N - n1), gk = log_gamma(1.0 + k);
            const double gDk = log_gamma(1.0 + D - k), gnk = log_gamma(1.0 + n1 - k);
            const double grest = log_gamma(1.0 + N - n1 - D + k);
            const double S = gD - gN + gND + gn + gNn - gk - gDk - gnk - grest;
            t = exp_guarded(S);
            first = false;
            t0 = t;
        } else {
            const double step = ((k + 1.0) * (N - n1 - D + k + 1.0)) / ((D - k) * (n1 - k));
            t = t * step;
        }
        const double x = c2 - k;
        double q;
        if (x < lower2) {
            q = 0.0;
        } else if (x > upper2) {
            q = 1.0;
        } else if (hyper_cdf(N, D, n2, x, &q) != 0) {
            return {BAD, result, t0};
        }
        result = q * t + result;
    }
    return {OK, result, t0};
}

// A successful result outside [0, 1] is clamped: above 1 gives 1, below 0
// gives +0. The count-by-count walk shows the sums the rounding leaves.
TEST(LotSizeAcceptance, ResultsAreClampedToTheUnitInterval) {
    struct Row {
        std::vector<double> args;
        double clamped;
        bool above;  // the walk's sum lies above 1 (else below 0)
    };
    const Row rows[] = {
        // Every lot is accepted (c2 >= n1 + n2): exactly 1. At a lot of
        // 2^31 - 1 the log-gamma sums leave about 1.5e-7 above it.
        {{0.4859632670183581, 23, 25, 9, 32, 36.434366631083684, 2147483647}, 1.0, true},
        // D = N - 1: Prob(x1 <= 0) = n1 / N = 1e-8, formed as 1 - S with
        // S = (N - 1) / N from log-gamma sums near 1.7e9, which come out
        // above 1. The one count of the walk has a second stage settled to 0.
        {{0, 2, 1, 1, 5, 1e8 - 1, 1e8}, 0.0, false},
    };
    for (Row const& r : rows) {
        const auto& a = r.args;
        const Literal lit = literal_lot_size(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        ASSERT_TRUE(r.above ? lit.value > 1.0 : lit.value < 0.0) << describe(a) << ": the row no longer shows the clamp";
        const auto c = probacc2(a);
        EXPECT_EQ(c.status, OK) << describe(a);
        EXPECT_EQ(reference::bits_of(c.value), reference::bits_of(r.clamped)) << describe(a) << " " << c.value;
    }
}

TEST(LotSizeAcceptance, BitIdenticalToTheCountByCountWalk) {
    // Lots up to 50000 items above n1 + n2, c1 often below lower1.
    const auto plans = comparison_plans(7, 67890, 2000, [](Random& rng, std::vector<double>& plan) {
        const double n = plan[3] + plan[4];
        const double N = rng.whole(n, n + rng.whole(0, 50000));
        plan.push_back(rng.whole(0, N));
        plan.push_back(N);
    });
    expect_bit_identical_to_literal(plans, [](std::vector<double> const& a) {
        return literal_lot_size(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    });
}

}  // namespace
