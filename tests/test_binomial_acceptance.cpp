// PROBACC2 in its six-argument form (binomial model), end to end through the
// reference host: worked examples, shortcuts, failure statuses, plans whose
// first term underflows, subnormal p, adversarial sizes that must end, and
// accuracy against exact probabilities.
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

TEST(BinomialAcceptance, WorkedExamples) {
    const Expected cases[] = {
        // 0.9^5 + 5 * 0.1 * 0.9^4 * 0.9^5
        {{0, 2, 1, 5, 5, 0.1}, 0.59049 + 5 * 0.1 * 0.6561 * 0.59049, 1e-15},
        {{1, 4, 4, 50, 100, 0.02}, 0.88596652, 5e-9},
        {{5, 7, 6, 3, 4, 0.2}, 1.0, 0.0},  // c1 >= n1
        {{1, 5, 3, 10, 10, 0.1}, 0.89870145, 5e-9},  // counts above c2 add nothing
        {{3, 7, 9, 10, 5, 0.45}, 0.87274801, 5e-9},  // c2 - k >= n2 is certain acceptance
        {{0, 8, 6, 5, 10, 0.3}, 0.87063764, 5e-9},   // r1 above n1 + 1, first term p^n1
    };
    for (auto const& c : cases) {
        const auto r = probacc2(c.args);
        EXPECT_EQ(r.status, OK) << describe(c.args);
        EXPECT_NEAR(r.value, c.value, c.tolerance) << describe(c.args);
        EXPECT_TRUE(no_flag_set(r));
    }
}

TEST(BinomialAcceptance, ShortcutsNeedNoKernel) {
    // Each plan would make beta_ratio refuse a parameter above 2147483647 if
    // it were evaluated; the shortcut answers without it.
    const Expected cases[] = {
        {{0, 2, 1, 3e9, 5, 0.0}, 1.0, 0.0},
        {{0, 2, 1, 3e9, 5, -0.0}, 1.0, 0.0},
        {{0, 2, 1, 3e9, 5, 1.0}, 0.0, 0.0},
        {{1e300, 1e301, 1e302, 3e9, 3e9, 1.0}, 0.0, 0.0},
        {{5, 9, 8, 5, 3e9, 0.3}, 1.0, 0.0},  // c1 >= n1: the walk is empty
        {{3e9, 4e9, 5e9, 3e9, 3e9, 0.5}, 1.0, 0.0},
    };
    for (auto const& c : cases) {
        const auto r = probacc2(c.args);
        EXPECT_EQ(r.status, OK) << describe(c.args);
        EXPECT_EQ(reference::bits_of(r.value), reference::bits_of(c.value)) << describe(c.args);
    }
}

TEST(BinomialAcceptance, KernelFailures) {
    // First stage: n1 - c1 above 2147483647, MISSING_VALUE.
    for (auto const& args : std::vector<std::vector<double>>{
             {0, 2, 1, 3e9, 5, 0.1}, {0, 1e300, 1e300, 1e300, 1e300, 0.5}, {2147483647, 2147483649, 2147483650, 2147483648 * 2.0, 5, 0.5}}) {
        const auto r = probacc2(args);
        EXPECT_EQ(r.status, BAD) << describe(args);
        EXPECT_EQ(r.value_bits, MISSING_BITS) << describe(args);
        EXPECT_TRUE(no_flag_set(r)) << describe(args);
    }
    // Walk: the second stage's n2 - c2 + k above 2147483647 at k = 1; the
    // partial sum is the first stage, 0.9^5.
    {
        const auto r = probacc2({0, 2, 1, 5, 3e9, 0.1});
        EXPECT_EQ(r.status, BAD);
        EXPECT_NEAR(r.value, 0.59049, 1e-15);
        EXPECT_TRUE(no_flag_set(r));
    }
    // Walk: counts 10 down to 4 have c2 - k + 1 <= 2147483647 and x2 <= c2 - k
    // certain to 1e-300; at k = 3 the parameter 1 + c2 - k is 2147483648. The
    // partial sum is Prob(x1 = 0) + Prob(4 <= x1 <= 10) = 849/1024.
    {
        const auto r = probacc2({0, 11, 2147483650, 10, 2147483660, 0.5});
        EXPECT_EQ(r.status, BAD);
        EXPECT_NEAR(r.value, 849.0 / 1024.0, 1e-15);
        EXPECT_TRUE(no_flag_set(r));
    }
}

TEST(BinomialAcceptance, FirstTermThatUnderflowsIsNotCarried) {
    // r1 = n1 + 1: the first term is 0.1^1000; x1 + x2 is binomial with 2000
    // trials and mean 200, so about 0.99987 of the lots are accepted.
    const auto r = probacc2({0, 1001, 250, 1000, 1000, 0.1});
    EXPECT_EQ(r.status, OK);
    EXPECT_NEAR(r.value, 0.99987, 5e-6);
    for (auto const& plan : reference_plans(6)) {
        if (plan.group != 1) continue;
        const auto c = probacc2(plan.args);
        EXPECT_EQ(c.status, OK) << describe(plan.args);
        EXPECT_NEAR(c.value, plan.exact, 1e-14 * std::fmax(100.0, plan.args[3])) << describe(plan.args);
    }
}

TEST(BinomialAcceptance, SubnormalProportionGivesFiniteResults) {
    // The term ratio (1 - p)(k + 1) / ((n1 - k) p) overflows for these p; the
    // exact acceptance probabilities round to 1 or lie next to it.
    for (auto const& plan : reference_plans(6)) {
        if (plan.group != 2) continue;
        const auto c = probacc2(plan.args);
        EXPECT_EQ(c.status, OK) << describe(plan.args);
        EXPECT_TRUE(std::isfinite(c.value)) << describe(plan.args);
        EXPECT_NEAR(c.value, plan.exact, 1e-15) << describe(plan.args);
    }
}

TEST(BinomialAcceptance, HugeValuesEndWithAValidOutcome) {
    constexpr double T53 = 9007199254740992.0;  // 2^53
    const std::vector<std::vector<double>> cases = {
        {0, T53, T53, T53, T53, 0.5},
        {T53, T53 + 2, T53 + 4, T53 + 8, 5, 0.5},
        {T53 - 2, T53, T53 + 2, T53 - 1, T53, 0.25},
        {0, 1e300, 1e300, 1e300, 1e300, 1e-300},
        {1e300, 1.5e300, 1.2e300, 1e300, 1e300, 0.999},
        {0, 1e300, 1e300, 2147483647, 1e300, 0.5},       // first stage fails
        {2e9, 1e300, 1e300, 4e9, 1e300, 0.5},            // walk of 2e9 counts, q = 1
        {2e9, 1e300, 2.1e9, 4e9, 2e9, 0.5},              // walk with kernel calls
        {2e9, 1e300, 1e300, 4e9, 5, 5e-324},             // subnormal p, huge walk
        {2147483646, 1e300, 1e300, 4294967292, 1e300, 1e-9},
        {0, 1e300, 3, 2147483647, 1e300, 0.999999},
        {2e9, T53, T53, 4e9, T53, 0.5},                  // second stage fails in the walk
        {0, T53 + 1, T53 + 2, 1e9, T53, 0.5},
    };
    expect_valid_outcomes(cases);

    // Half of the lots pass the first stage, the walk over the rest accepts
    // every lot (c2 - k >= n2).
    const auto r = probacc2({2e9, 1e300, 1e300, 4e9, 1e300, 0.5});
    EXPECT_EQ(r.status, OK);
    EXPECT_NEAR(r.value, 1.0, 1e-4);
}

TEST(BinomialAcceptance, AccuracyAgainstExactProbabilities) {
    const auto plans = reference_plans(6);
    ASSERT_GT(plans.size(), 1000u);
    refhost::start_recording_exceptions();
    double worst_abs = 0.0, worst_rel = 0.0;
    for (auto const& plan : plans) {
        const auto c = probacc2(plan.args);
        ASSERT_EQ(c.status, OK) << describe(plan.args);
        const double bound = 1e-14 * std::fmax(100.0, plan.args[3]);
        const double err = std::fabs(c.value - plan.exact);
        EXPECT_LE(err, bound) << describe(plan.args) << " got " << c.value << " exact " << plan.exact;
        worst_abs = std::fmax(worst_abs, err);
        if (plan.exact >= 1e-3) {
            const double rel = err / plan.exact;
            EXPECT_LE(rel, bound) << describe(plan.args);
            worst_rel = std::fmax(worst_rel, rel);
        }
    }
    EXPECT_TRUE(refhost::take_recorded_exceptions().empty());
    refhost::stop_recording_exceptions();
    RecordProperty("worst_absolute_error", testing::PrintToString(worst_abs));
    RecordProperty("worst_relative_error", testing::PrintToString(worst_rel));
}

// The walk of the definition, taken count by count with nothing skipped: the
// first term from its log-gamma sum (p^n1 at k = n1), later terms by the term
// ratio, result <- q * t + result. Used where its first term is a normal
// number, so that it carries no underflowed term.
Literal literal_binomial(double c1, double r1, double c2, double n1, double n2, double p) {
    if (p == 0.0) return {OK, 1.0, 1.0};
    if (p == 1.0) return {OK, 0.0, 1.0};
    double result = 1.0;
    double ratio, density;
    if (!(c1 >= n1)) {
        if (beta_ratio(p, c1 + 1.0, n1 - c1, &ratio, &density) != 0) return {BAD, 0.0, 1.0};
        result = 1.0 - ratio;
    }
    bool first = true;
    double t = 0.0, t0 = 1.0;
    const double top = r1 - 1.0 < n1 ? r1 - 1.0 : n1;
    for (double k = top; k >= c1 + 1.0; k -= 1.0) {
        if (k == n1) {
            t = pow_guarded(p, n1);
            first = false;
            t0 = t;
        } else if (first) {
            const double g1 = log_gamma(1.0 + n1), g2 = log_gamma(1.0 + k), g3 = log_gamma(1.0 + n1 - k);
            const double S = g1 + k * std::log(p) + (n1 - k) * std::log(1.0 - p) - g2 - g3;
            t = exp_guarded(S);
            first = false;
            t0 = t;
        } else {
            const double step = ((1.0 - p) * (k + 1.0)) / ((n1 - k) * p);
            t = t * step;
        }
        const double x = c2 - k;
        double q;
        if (x < 0.0) {
            q = 0.0;
        } else if (x >= n2) {
            q = 1.0;
        } else {
            if (beta_ratio(p, 1.0 + c2 - k, n2 - c2 + k, &ratio, &density) != 0) return {BAD, result, t0};
            q = 1.0 - ratio;
        }
        result = q * t + result;
    }
    return {OK, result, t0};
}

// Prob(x <= c) for x binomial with n trials, summed from the point
// probabilities in log space with the C library's lgamma.
double binomial_cdf(double n, double p, double c) {
    double sum = 0.0;
    for (double i = 0.0; i <= c; i += 1.0) {
        sum += std::exp(std::lgamma(n + 1.0) - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) + i * std::log(p) +
                        (n - i) * std::log1p(-p));
    }
    return sum;
}

// A count whose second stage would give beta_ratio a parameter above
// 2147483647 (n2 - c2 + k or 1 + c2 - k) fails the evaluation with the
// partial sum at that count, as the count-by-count walk does, also where the
// walk passes that count without calling the kernel. Each failing row has a
// control row one step inside the bound.
TEST(BinomialAcceptance, ACountWithATooLargeParameterFailsWhereverTheWalkPassesIt) {
    struct Row {
        char const* where;
        std::vector<double> args;
        std::int32_t status;
        double value;  // the partial sum, or the probability
    };
    const Row rows[] = {
        // k = 5 has n2 - c2 + k = 2^31; the first term (k = 7) has underflowed
        // and lies at or below the mode, so no count adds anything. The partial
        // sum is the first stage, Prob(x1 <= 3), which underflows to 0.
        {"first term underflowed at the mode", {3, 8, 5, 375, 2147483648, 0.9999999972793768}, BAD,
         binomial_cdf(375, 0.9999999972793768, 3)},
        // k = 100 (c2 - k = 0) has n2 - c2 + k = 2^31, and its term, 2^-100,
        // cannot change the sum, Prob(x1 <= 50), so its kernel is skipped.
        {"skipped kernel", {50, 101, 100, 100, 2147483648, 0.5}, BAD, binomial_cdf(100, 0.5, 50)},
        {"skipped kernel, control", {50, 101, 100, 100, 2147483647, 0.5}, OK, binomial_cdf(100, 0.5, 50)},
        // k <= 5 have 1 + c2 - k above 2^31 - 1. Below k = 11 no term reaches
        // 2^-54 of the sum, so the walk has ended before them. Every second
        // stage of k >= 6 is 1 to far below 1e-300.
        {"after the early end", {0, 101, 2147483652, 100, 2147483660, 0.5}, BAD, 1.0},
        {"after the early end, control", {0, 101, 2147483647, 100, 2147483660, 0.5}, OK, 1.0},
        // k = 1500 has n2 - c2 + k = 2^31; its term (about 1e-2390) lies far
        // above the run of representable terms around the mode 20, where the
        // walk restarts. The partial sum is the first stage.
        {"above the restart", {3, 2001, 1500, 2000, 2147483648, 0.01}, BAD, binomial_cdf(2000, 0.01, 3)},
        {"above the restart, control", {3, 2001, 1500, 2000, 2147483647, 0.01}, OK, binomial_cdf(2000, 0.01, 3)},
        // Counts up to 40 have c2 - k >= n2 (second stage 1), 41 to 53 reach
        // the kernel with 1 + c2 - k above 2^31 - 1. The walk calls it at
        // k = 53, next to the mode; the sum so far is Prob(x1 = 0) plus
        // Prob(x1 >= 54), every second stage above 53 being 1.
        {"the kernel refuses", {0, 101, 2147483700, 100, 2147483660, 0.5}, BAD,
         (1.0 - binomial_cdf(100, 0.5, 53)) + binomial_cdf(100, 0.5, 0)},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(testing::Message() << r.where << " " << describe(r.args));
        const auto c = probacc2(r.args);
        EXPECT_EQ(c.status, r.status);
        EXPECT_NEAR(c.value, r.value, 1e-14 * std::fmax(100.0, r.args[3]));
        EXPECT_TRUE(no_flag_set(c));
        // The count-by-count walk reaches the refusing kernel and fails with
        // the same partial sum, bit for bit.
        if (r.status == BAD) {
            const Literal lit = literal_binomial(r.args[0], r.args[1], r.args[2], r.args[3], r.args[4], r.args[5]);
            EXPECT_EQ(lit.status, BAD);
            EXPECT_EQ(reference::bits_of(c.value), reference::bits_of(lit.value));
        }
    }
}

// A successful result outside [0, 1] is clamped: these plans accept every lot
// (c2 >= n1 + n2), and the rounding of their sums leaves the count-by-count
// walk just above 1.
TEST(BinomialAcceptance, ResultsAreClampedToTheUnitInterval) {
    const std::vector<std::vector<double>> plans = {{0, 3, 3, 2, 1, 0.8}, {1, 4, 6, 3, 2, 0.6}};
    for (auto const& a : plans) {
        const Literal lit = literal_binomial(a[0], a[1], a[2], a[3], a[4], a[5]);
        ASSERT_GT(lit.value, 1.0) << describe(a) << ": the row no longer shows the clamp";
        const auto c = probacc2(a);
        EXPECT_EQ(c.status, OK) << describe(a);
        EXPECT_EQ(reference::bits_of(c.value), reference::bits_of(1.0)) << describe(a) << " " << c.value;
    }
}

TEST(BinomialAcceptance, BitIdenticalToTheCountByCountWalk) {
    // p anywhere in (0, 1), or where the operating characteristic moves.
    const auto plans = comparison_plans(6, 12345, 3000, [](Random& rng, std::vector<double>& plan) {
        const double c1 = plan[0], n1 = plan[3];
        const double p = rng.uniform() < 0.5 ? rng.uniform() : (c1 + rng.uniform() * 200.0) / n1;
        plan.push_back(p >= 1.0 ? 0.5 : p);
    });
    expect_bit_identical_to_literal(plans, [](std::vector<double> const& a) {
        return literal_binomial(a[0], a[1], a[2], a[3], a[4], a[5]);
    });
}

}  // namespace
