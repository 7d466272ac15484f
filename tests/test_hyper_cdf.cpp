// hyper_cdf against exact finite sums (Python fractions,
// tests/data/hyper_cdf_reference.txt, tools/make_normal_hyper_reference.py),
// plus argument checking, flooring, the top of the support and the
// underflow shortcut.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <gtest/gtest.h>

#include "numeric/host_values.h"
#include "numeric/kernels.h"
#include "reference_data.h"

namespace {

struct Call {
    std::int32_t status;
    double out;
};

Call call(double N, double K, double n, double x) {
    Call c{-7, 12345.0};  // sentinels: both must be overwritten
    c.status = hyper_cdf(N, K, n, x, &c.out);
    return c;
}

}  // namespace

TEST(HyperCdf, MatchesExactSums) {
    const auto rows = reference::read_rows("hyper_cdf_reference.txt");
    ASSERT_GT(rows.size(), 3000u);
    double worst = 0.0;
    double worst_rel = 0.0;
    int tops = 0;
    for (auto const& r : rows) {
        ASSERT_EQ(r.size(), 5u);
        const double N = r[0], K = r[1], n = r[2], x = r[3], want = r[4];
        const Call c = call(N, K, n, x);
        ASSERT_EQ(c.status, 0) << N << " " << K << " " << n << " " << x;
        if (x == std::min(K, n)) {
            // The top of the support is exactly 1, not a sum that rounds near it.
            EXPECT_EQ(reference::bits_of(c.out), reference::bits_of(1.0)) << N << " " << K << " " << n;
            ++tops;
            continue;
        }
        const double err = std::fabs(c.out - want);
        worst = std::max(worst, err);
        if (want > 0.0) worst_rel = std::max(worst_rel, err / want);
        EXPECT_LE(err, 1e-12) << "N=" << N << " K=" << K << " n=" << n << " x=" << x << " got " << c.out
                              << " want " << want;
    }
    EXPECT_GT(tops, 300);
    std::printf("worst absolute error %.3g, worst relative error %.3g\n", worst, worst_rel);
}

TEST(HyperCdf, SmallCases) {
    struct Case {
        double N, K, n, x;
        double want;
        double tolerance;
    };
    const Case cases[] = {
        {10, 3, 4, 0, 1.0 / 6.0, 1e-15},    // C(7, 4) / C(10, 4)
        {10, 3, 4, 3, 1.0, 0.0},            // top of the support
        {10, 0, 4, 0, 1.0, 0.0},            // no marked items: the single point 0
        {10, 10, 4, 4, 1.0, 0.0},           // all marked: the single point n
        {10, 3, 0, 0, 1.0, 0.0},            // empty sample
        {1, 0, 1, 0, 1.0, 0.0},
        {1, 1, 1, 1, 1.0, 0.0},
        {2, 1, 1, 0, 0.5, 1e-15},
        {10, 8, 5, 3, 2.0 / 9.0, 1e-14},    // bottom of the support is 3: C(8,3) C(2,2) / C(10,5)
    };
    for (auto const& c : cases) {
        const Call r = call(c.N, c.K, c.n, c.x);
        EXPECT_EQ(r.status, 0) << c.N << " " << c.K << " " << c.n << " " << c.x;
        EXPECT_NEAR(r.out, c.want, c.tolerance) << c.N << " " << c.K << " " << c.n << " " << c.x;
    }
}

TEST(HyperCdf, InvalidArgumentsGiveMissingValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double N, K, n, x;
    };
    const Case cases[] = {
        {0, 0, 0, 0},           {0.9, 0, 0, 0},      {-5, 0, 0, 0},       {2147483648.0, 1, 1, 0},
        {inf, 1, 1, 0},         {10, -1, 4, 0},      {10, -0.5, 4, 0},    {10, 11, 4, 0},
        {10, 3, -1, 0},         {10, 3, 11, 0},      {10, 3, 4, 4},       {10, 3, 4, -1},
        {10, 3, 4, -0.5},       {10, 8, 5, 2},       {10, 3, 4, inf},     {10, 3, 4, -inf},
        {nan, 3, 4, 1},         {10, nan, 4, 1},     {10, 3, nan, 1},     {10, 3, 4, nan},
        {-inf, 3, 4, 1},        {10, inf, 4, 1},     {10, 3, -inf, 1},
    };
    for (auto const& c : cases) {
        const Call r = call(c.N, c.K, c.n, c.x);
        EXPECT_EQ(r.status, 1) << c.N << " " << c.K << " " << c.n << " " << c.x;
        EXPECT_EQ(reference::bits_of(r.out), MISSING_VALUE_BITS) << c.N << " " << c.K << " " << c.n << " " << c.x;
    }
}

TEST(HyperCdf, ArgumentsAreFloored) {
    struct Case {
        double N, K, n, x;     // fractional
        double fN, fK, fn, fx;  // floored
    };
    const Case cases[] = {
        {10.9, 3.7, 4.2, 1.9, 10, 3, 4, 1},
        {10.0, 3.999, 4.5, 0.99, 10, 3, 4, 0},
        {200.5, 61.25, 90.75, 27.5, 200, 61, 90, 27},
        {1.5, 0.5, 1.99, 0.7, 1, 0, 1, 0},
    };
    for (auto const& c : cases) {
        const Call got = call(c.N, c.K, c.n, c.x);
        const Call want = call(c.fN, c.fK, c.fn, c.fx);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(reference::bits_of(got.out), reference::bits_of(want.out)) << c.N << " " << c.K << " " << c.n;
    }
}

TEST(HyperCdf, LargestPopulationIsAccepted) {
    // P(X <= 0) = 1 - 1/N for one marked item and a sample of one. The
    // log-gamma values are near 4.4e10 here, so their differences keep only
    // about five digits.
    for (double N : {2147483647.0, 2147483647.5}) {
        const Call r = call(N, 1, 1, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_NEAR(r.out, 1.0 - 1.0 / 2147483647.0, 1e-3);
    }
}

TEST(HyperCdf, UnderflowShortcutGivesZeroOrOne) {
    // N = 2000 with about half marked and half sampled: the point
    // probabilities at these x are below e^-1369, so the exact results round
    // to 0 or 1. The count of complementing transformations decides which.
    struct Case {
        double N, K, n, x;
        double want;
        const char* transformations;
    };
    const Case cases[] = {
        {2000, 1000, 1000, 0, 0.0, "none"},
        {2000, 1001, 1000, 999, 1.0, "marked"},
        {2000, 999, 1001, 998, 1.0, "sample"},
        {2000, 1000, 1000, 999, 1.0, "mode"},
        {2000, 1001, 1001, 2, 0.0, "marked and sample"},
        {2000, 1001, 1001, 1000, 1.0, "all three"},
    };
    for (auto const& c : cases) {
        const Call r = call(c.N, c.K, c.n, c.x);
        EXPECT_EQ(r.status, 0) << c.transformations;
        EXPECT_EQ(reference::bits_of(r.out), reference::bits_of(c.want)) << c.transformations << " got " << r.out;
    }
}
