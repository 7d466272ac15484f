// beta_ratio: the failure results and their outputs, the end cases, closed
// forms, the underflow shortcut, the cube-root fallback, and accuracy against
// committed references (mpmath at 60 digits, exact binomial sums) written by
// tools/make_beta_reference.py.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "numeric/kernels.h"
#include "reference_data.h"

namespace {

constexpr double EPS = 2.220446049250313e-16;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Call {
    std::int32_t status;
    double ratio;
    double density;
};

// The outputs start with values the kernel never stores, so that an output
// it leaves alone is visible.
constexpr double UNTOUCHED_RATIO = 12345.5;
constexpr double UNTOUCHED_DENSITY = -777.25;

Call call(double x, double a, double b) {
    Call c{0, UNTOUCHED_RATIO, UNTOUCHED_DENSITY};
    c.status = beta_ratio(x, a, b, &c.ratio, &c.density);
    return c;
}

std::string where(double x, double a, double b) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "x=%.17g a=%.17g b=%.17g", x, a, b);
    return buf;
}

struct Point {
    double x, a, b;
};

TEST(BetaRatio, ParameterAboveLimitReturnsOneAndWritesNothing) {
    // The size test comes first, so an invalid x or a non-positive other
    // parameter does not matter.
    const Point cases[] = {
        {0.5, 2147483648.0, 1.0}, {5.0, 2147483648.0, 1.0},  {0.5, 1.0, 2147483648.0},
        {-1.0, 3.0, 1e300},       {0.25, 2147483648.0, 0.0}, {0.5, INFINITY, 2.0},
    };
    for (Point const& p : cases) {
        const Call c = call(p.x, p.a, p.b);
        EXPECT_EQ(c.status, 1) << where(p.x, p.a, p.b);
        EXPECT_EQ(c.ratio, UNTOUCHED_RATIO) << where(p.x, p.a, p.b);
        EXPECT_EQ(c.density, UNTOUCHED_DENSITY) << where(p.x, p.a, p.b);
    }
}

TEST(BetaRatio, DomainErrorsGiveMinusOneAndZeroDensity) {
    const Point cases[] = {
        {-0.25, 2.0, 3.0}, {1.5, 2.0, 3.0}, {-1e-300, 2.0, 3.0}, {1.0000000000000002, 2.0, 3.0},
        {0.5, 0.0, 3.0},   {0.5, 2.0, -1.0}, {0.5, -0.0, 1.0},   {0.5, -INFINITY, 1.0},
    };
    for (Point const& p : cases) {
        const Call c = call(p.x, p.a, p.b);
        EXPECT_EQ(c.status, -1) << where(p.x, p.a, p.b);
        EXPECT_EQ(c.ratio, -1.0) << where(p.x, p.a, p.b);
        EXPECT_EQ(c.density, 0.0) << where(p.x, p.a, p.b);
    }
}

TEST(BetaRatio, EndPointsGiveZeroOrOneWithZeroDensity) {
    // Also for parameters below 1, where the density is unbounded at the
    // end points; -0.0 is the end point 0.
    const double params[][2] = {{0.5, 0.5}, {0.5, 3.0}, {3.0, 0.5}, {1.0, 1.0},
                                {1e-5, 2.0}, {1e6, 2.0}, {2147483647.0, 2147483647.0}};
    for (auto const& ab : params) {
        for (double x : {0.0, -0.0, 1.0}) {
            const Call c = call(x, ab[0], ab[1]);
            EXPECT_EQ(c.status, 0) << where(x, ab[0], ab[1]);
            EXPECT_EQ(c.ratio, x == 1.0 ? 1.0 : 0.0) << where(x, ab[0], ab[1]);
            EXPECT_EQ(c.density, 0.0) << where(x, ab[0], ab[1]);
        }
    }
}

TEST(BetaRatio, UniformDistributionOnBothSidesOfTheSwap) {
    // a = b = 1: ln B(1, 1) = 0 exactly, so the density is exactly 1, and the
    // ratio is x. Up to x = 0.5 the lower tail is used (x F with F = 1
    // exactly); above it the complement 1 - (1 - x), exact for x >= 1/2.
    for (double x : {1e-300, 1e-12, 0.125, 0.3, 0.4999999999999999, 0.5, 0.5000000000000001,
                     0.7, 0.9999999999999999}) {
        const Call c = call(x, 1.0, 1.0);
        EXPECT_EQ(c.status, 0) << x;
        EXPECT_EQ(c.ratio, x) << x;
        EXPECT_EQ(c.density, 1.0) << x;
    }
}

TEST(BetaRatio, ClosedFormForHalfAndTwo) {
    // I_x(1/2, 2) = (3/2) sqrt(x) - (1/2) x^(3/2), f = (3/4)(1 - x) / sqrt(x):
    // the small-first-parameter branch (p = 1/2 < 1, fraction for p + 1)
    // without a swap. A few units in the last place of ln f: for tiny x,
    // ln f = -ln(x) / 2 + ... is large, and its rounding is a relative error
    // of the density and the ratio.
    for (double x : {1e-300, 1e-12, 1e-6, 0.01, 0.1, 0.2, 0.3}) {
        const Call c = call(x, 0.5, 2.0);
        const double r = std::sqrt(x);
        const double want_ratio = 1.5 * r - 0.5 * x * r;
        const double want_density = 0.75 * (1.0 - x) / r;
        const double bound = 2.0 * EPS * (4.0 + std::fabs(std::log(want_density)));
        EXPECT_EQ(c.status, 0) << x;
        EXPECT_LE(reference::relative_error(c.ratio, want_ratio), bound) << x;
        EXPECT_LE(reference::relative_error(c.density, want_density), bound) << x;
    }
}

TEST(BetaRatio, UnderflowShortcutGivesExactZeroOrOne) {
    // ln f below -708.3964185: density 0 and the ratio decided by the side
    // of the mean a / (a + b). The true ratios are below 1e-300 from 0 or 1.
    struct Case {
        double x, a, b, ratio;
    };
    const Case cases[] = {
        {1e-3, 200.0, 2.0, 0.0},
        {0.999, 2.0, 200.0, 1.0},
        {0.1, 1000.0, 1000.0, 0.0},
        {0.9, 1000.0, 1000.0, 1.0},
        {0.5, 2147483647.0, 1.0, 0.0},
        {0.5, 1.0, 2147483647.0, 1.0},
        {1e-300, 3.5, 0.5, 0.0},
    };
    for (Case const& k : cases) {
        const Call c = call(k.x, k.a, k.b);
        EXPECT_EQ(c.status, 0) << where(k.x, k.a, k.b);
        EXPECT_EQ(c.ratio, k.ratio) << where(k.x, k.a, k.b);
        EXPECT_EQ(c.density, 0.0) << where(k.x, k.a, k.b);
    }
}

TEST(BetaRatio, FallbackAtTheCentreOfAVeryLargePair) {
    // a = b = 1e6 at x = 0.5: the fraction needs more than 399 passes, both
    // parameters exceed 5000, and the cube-root approximation gives z = 0 to
    // rounding. The density is still the exponential of ln f; the reference
    // 1128.379026048125502... is from mpmath. ln f sums terms of order 1e7,
    // whose rounding leaves about 3e-10 in the density.
    const Call c = call(0.5, 1e6, 1e6);
    EXPECT_EQ(c.status, 0);
    EXPECT_NEAR(c.ratio, 0.5, 1e-12);
    EXPECT_LE(reference::relative_error(c.density, 1128.379026048125502), 2e-9);
}

TEST(BetaRatio, UnsettledFractionOutsideTheFallbackBoundsFails) {
    // a = 0.001, b = 1000, x = 1e-4 (true ratio 0.99818): x (a + b) = 0.1
    // exceeds a + 2 sqrt(ab / (a + b + 1)) = 0.064, so the kernel swaps to
    // I_y(1000, 0.001) at y = 0.9999. That point lies beyond (p + 1) / (p +
    // q + 2) = 0.999, where this fraction converges slowly: after 399 passes
    // successive estimates still differ by about 2e-14 relative. a is far
    // below 100, so the normal fallback is not allowed and the call fails.
    // For a, b in [0.5, 1e6] no such failure turned up (3 million random
    // points, log-uniform a and b, x near the mean and across (0, 1)):
    // wherever the fallback is not allowed the fraction settles within about
    // 100 passes. Failures start for a parameter below about 0.003 with the
    // other in the thousands.
    const Call c = call(1e-4, 0.001, 1000.0);
    EXPECT_EQ(c.status, -1);
    EXPECT_EQ(c.ratio, -1.0);
    EXPECT_EQ(c.density, 0.0);
}

TEST(BetaRatio, NaNArgumentsEndWithinThePassLimit) {
    // NaN passes the range tests; the fraction then never settles. With a NaN
    // parameter, or a NaN x and parameters outside the fallback bounds, the
    // call fails. A NaN x with parameters inside the bounds reaches the
    // fallback, whose value is clamped into [0, 1].
    const Point failing[] = {{0.5, NaN, 2.0}, {0.5, 2.0, NaN}, {NaN, 2.0, 3.0},
                             {0.5, NaN, NaN}, {0.5, NaN, 1e6}, {0.5, 1e6, NaN}};
    for (Point const& p : failing) {
        const Call c = call(p.x, p.a, p.b);
        EXPECT_EQ(c.status, -1) << where(p.x, p.a, p.b);
        EXPECT_EQ(c.ratio, -1.0) << where(p.x, p.a, p.b);
        EXPECT_EQ(c.density, 0.0) << where(p.x, p.a, p.b);
    }
    const Call c = call(NaN, 1e6, 1e6);
    EXPECT_EQ(c.status, 0);
    EXPECT_GE(c.ratio, 0.0);
    EXPECT_LE(c.ratio, 1.0);
}

// Relative error bound of the density, and of the tail value that the
// continued fraction yields. Both carry the rounding error of the log density
// L = (a-1) ln x + (b-1) ln(1-x) - ln B(a, b), an absolute error in L being a
// relative one in e^L. Its terms, and the asymptotic form of ln B whose
// intermediates reach min(a, b) ln max(a, b), are rounded at their own
// magnitude; so the bound is a few units in the last place of that magnitude,
// plus 5e-14 for the fraction and the exponential (whose one-constant
// reduction loses up to about 2.5e-14 near L = -708).
double relative_bound(double x, double a, double b) {
    const double lo = a < b ? a : b;
    const double hi = a < b ? b : a;
    const double magnitude = std::fabs((a - 1.0) * std::log(x)) +
                             std::fabs((b - 1.0) * std::log1p(-x)) + lo * std::log(hi + 1.0);
    return 5e-14 + 4.0 * EPS * magnitude;
}

// The tail the kernel evaluates: the complement when x (a + b) > a + 2s,
// s = sqrt(ab / (a + b + 1)), or x > (a + 3) / (a + b + 6). On that side the
// ratio is 1 - v, so the error of v counts against 1 - I_x, not I_x; and the
// fraction runs at y = 1 - x rounded, whose error of up to EPS / 2 moves the
// ratio by about the density times that.
bool upper_tail_used(double x, double a, double b) {
    const double s = std::sqrt(a * b / (a + b + 1.0));
    return x * (a + b) > a + s + s || 6.0 * x + x * (a + b) > 3.0 + a;
}

double ratio_bound(double x, double a, double b, double want, double density) {
    const double rel = relative_bound(x, a, b);
    if (upper_tail_used(x, a, b)) return rel * (1.0 - want) + EPS * (1.0 + density);
    return rel * want;
}

// Values below this are compared absolutely: the kernel gives 0 for a density
// under DBL_MIN and 0 or 1 for the ratio there.
constexpr double TINY = 1e-300;

bool close(double got, double want, double bound) {
    if (std::fabs(want) < TINY) return std::fabs(got - want) <= TINY;
    return std::fabs(got - want) <= bound;
}

// Rows of one kind from the reference file, each with its ratio and density
// bounds; returns the number of rows checked.
int check_rows(int kind, double (*ratio_tol)(double, double, double, double, double),
               double (*density_rel)(double, double, double)) {
    const auto rows = reference::read_rows("beta_ratio_reference.txt");
    int count = 0;
    for (auto const& row : rows) {
        EXPECT_EQ(row.size(), 6u);
        if (row.size() != 6u || static_cast<int>(row[0]) != kind) continue;
        ++count;
        const double x = row[1], a = row[2], b = row[3];
        const Call c = call(x, a, b);
        EXPECT_EQ(c.status, 0) << where(x, a, b);
        const double rb = ratio_tol(x, a, b, row[4], row[5]);
        EXPECT_TRUE(close(c.ratio, row[4], rb))
            << where(x, a, b) << ": ratio " << c.ratio << " want " << row[4] << " bound " << rb;
        const double db = density_rel(x, a, b) * row[5];
        EXPECT_TRUE(close(c.density, row[5], db))
            << where(x, a, b) << ": density " << c.density << " want " << row[5] << " bound " << db;
    }
    return count;
}

TEST(BetaRatio, TailChoiceAroundTheSecondSwitch) {
    // For b = 1/2 the switch x > (a + 3) / (a + b + 6) falls where the ratio
    // is still small: 0.74545... for a = 7.25, 0.96714... for a = 100. Below
    // it the ratio is y e F / p, accurate to a few units in its own last
    // place; above it the ratio is 1 - v with v in [1/2, 1), an exact
    // difference and so a whole multiple of 2^-53, accurate only to a few
    // units of 2^-53. References from mpmath.
    struct Case {
        double x, a, b;
        bool upper;
        double want;
    };
    const Case cases[] = {
        {0.74, 7.25, 0.5, false, 0.039905123580348782958},
        {0.7454, 7.25, 0.5, false, 0.042382115118743248865},
        {0.7455, 7.25, 0.5, true, 0.042429304180837022637},
        {0.75, 7.25, 0.5, true, 0.044604130901720657804},
        {0.9671, 100.0, 0.5, false, 0.0097828497774073625799},
        {0.9672, 100.0, 0.5, true, 0.0098967453537069118721},
    };
    for (Case const& k : cases) {
        const Call c = call(k.x, k.a, k.b);
        ASSERT_EQ(c.status, 0) << where(k.x, k.a, k.b);
        ASSERT_EQ(upper_tail_used(k.x, k.a, k.b), k.upper) << where(k.x, k.a, k.b);
        const double units = c.ratio * 0x1p53;
        if (k.upper) {
            EXPECT_EQ(units, std::floor(units)) << where(k.x, k.a, k.b);
            EXPECT_NEAR(c.ratio, k.want, 8 * EPS) << where(k.x, k.a, k.b);
        } else {
            EXPECT_LE(reference::relative_error(c.ratio, k.want), 1e-14) << where(k.x, k.a, k.b);
        }
    }
}

TEST(BetaRatio, PassLimitIsTestedBeforeEachPass) {
    // a = 0.001, b = 1000 near x = 1.2e-4 is swapped to I_y(1000, 0.001) at
    // y = 1 - x, where the fraction needs close to 399 passes (see the
    // unsettled case above). At the first point the test before the 399th
    // pass succeeds; at the second the estimate of the 399th pass would
    // satisfy it, but is never tested, and the call fails. The number of
    // passes depends on p, q and y alone. Reference from mpmath.
    const Call settled = call(0.00012174468210313913, 0.001, 1000.0);
    EXPECT_EQ(settled.status, 0);
    EXPECT_NEAR(settled.ratio, 0.99835350848152933626, 1e-14);
    EXPECT_LE(reference::relative_error(settled.density, 7.2620991061274659993), 1e-13);

    const Call failed = call(0.00012132491619522962, 0.001, 1000.0);
    EXPECT_EQ(failed.status, -1);
    EXPECT_EQ(failed.ratio, -1.0);
    EXPECT_EQ(failed.density, 0.0);
}

TEST(BetaRatio, MatchesHighPrecisionValuesOverTheGrid) {
    // a, b from 0.5 to 1e6, x over (0, 1) and around the mean. Measured worst:
    // 3.4e-13 relative up to a, b = 1000, 3e-10 at a = b = 1e5 and 1e6, where
    // ln B(a, b) carries intermediates of order 1e6 to 1e7.
    EXPECT_GT(check_rows(0, ratio_bound, relative_bound), 3000);
}

TEST(BetaRatio, MatchesExactBinomialSumsForWholeParameters) {
    // I_x(a, b) = P(X >= a), X ~ Bin(a + b - 1, x), for a, b up to 200; the
    // worst measured is 1.4e-13 relative (values near 1e-288).
    auto rel = [](double, double, double) { return 1e-12; };
    auto ratio_rel = [](double, double, double, double want, double) { return 1e-12 * want; };
    EXPECT_GT(check_rows(1, ratio_rel, rel), 500);
}

TEST(BetaRatio, CubeRootFallbackNearTheMeanOfLargePairs) {
    // Where the fraction does not settle, for a, b from 5e5 up, the ratio is
    // Paulson's normal approximation with the caller's x, good there to about
    // 2e-9 (on one side of the mean only if the swap plays no part); the
    // density is e^L as elsewhere.
    auto ratio_abs = [](double, double, double, double, double) { return 1e-8; };
    EXPECT_GT(check_rows(2, ratio_abs, relative_bound), 5);
}

// A NaN argument once reached the truncation in log_gamma through log_beta
// (found by fuzz/fuzz_beta_ratio.cpp). The call keeps the kernel's contract:
// result 0 with a ratio in [0, 1], or -1 with ratio -1 and density 0.
TEST(BetaRatio, NanArgumentsKeepTheContract) {
    const double NEG_NAN = std::bit_cast<double>(0xFFF8000000000000ull);
    const double PAYLOAD_NAN = std::bit_cast<double>(0x7FF4000000000123ull);
    struct Row {
        double x, a, b;
    };
    const Row rows[] = {
        {NaN, 2.0, 3.0},     {0.5, NaN, 3.0},      {0.5, 2.0, NaN},
        {NaN, 1e6, 1e6},     {NEG_NAN, 0.5, 20.0}, {PAYLOAD_NAN, 6000.0, 200.0},
    };
    for (Row const& r : rows) {
        double ratio = 7.0, density = 7.0;
        const std::int32_t status = beta_ratio(r.x, r.a, r.b, &ratio, &density);
        SCOPED_TRACE(testing::Message() << "beta_ratio(" << r.x << ", " << r.a << ", " << r.b << ")");
        ASSERT_TRUE(status == 0 || status == -1) << "result " << status;
        if (status == -1) {
            EXPECT_EQ(ratio, -1.0);
            EXPECT_EQ(density, 0.0);
        } else {
            EXPECT_TRUE(ratio >= 0.0 && ratio <= 1.0) << ratio;
        }
    }
}

}  // namespace
