// normal_cdf against Phi computed with mpmath at 50 digits
// (tests/data/normal_cdf_reference.txt, tools/make_normal_hyper_reference.py),
// plus the exact values in the far tails and at zero, the symmetry
// Phi(x) + Phi(-x) = 1 and the continuity across the interval boundaries of
// Cody's approximations.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/kernels.h"
#include "reference_data.h"

namespace {

struct Reference {
    double x;
    double phi;
    int group;
};

std::vector<Reference> load_reference() {
    std::vector<Reference> table;
    for (auto const& row : reference::read_rows("normal_cdf_reference.txt")) {
        if (row.size() == 3) table.push_back({row[0], row[1], static_cast<int>(row[2])});
    }
    return table;
}

std::vector<Reference> const& reference_table() {
    static const std::vector<Reference> table = load_reference();
    return table;
}

}  // namespace

TEST(NormalCdf, MatchesHighPrecisionReference) {
    // Over the whole range the rounding of t * t before the exponential
    // limits the accuracy far out in the lower tail; near the centre
    // (t <= 1, where the exponential is good to an ulp or two) only the
    // approximations and a few roundings remain, which exposes any wrong
    // coefficient.
    struct Band {
        double x_lo, x_hi, tolerance;
    };
    const Band bands[] = {
        {-37.5, 38.0, 1e-12},
        {-1.4142135623730951, 1.4142135623730951, 2e-15},
    };
    auto const& table = reference_table();
    ASSERT_GT(table.size(), 4000u);
    for (auto const& band : bands) {
        double worst = 0.0;
        double worst_x = 0.0;
        for (auto const& r : table) {
            if (r.x < band.x_lo || r.x > band.x_hi) continue;
            const double got = normal_cdf(r.x);
            const double err = reference::relative_error(got, r.phi);
            if (err > worst) {
                worst = err;
                worst_x = r.x;
            }
            EXPECT_LE(err, band.tolerance) << "x = " << r.x << " got " << got << " want " << r.phi;
        }
        std::printf("[%g, %g]: worst relative error %.3g at x = %.17g\n", band.x_lo, band.x_hi, worst, worst_x);
    }
}

TEST(NormalCdf, TailBelowMinus37Point5IsAccurateOrZero) {
    // Below -37.5, down to where t * t passes 708.3964185. The halving by
    // scale_by_pow2 gives no sub-normal result: where Phi is
    // below DBL_MIN (x below about -37.51938) the result is +0.0; above it
    // the usual accuracy holds.
    int zeros = 0;
    int normals = 0;
    for (auto const& r : reference_table()) {
        if (r.x >= -37.5 || r.x < -37.7) continue;
        const double got = normal_cdf(r.x);
        if (r.phi < DBL_MIN) {
            EXPECT_EQ(reference::bits_of(got), reference::bits_of(0.0)) << "x = " << r.x << " got " << got;
            ++zeros;
        } else {
            EXPECT_LE(reference::relative_error(got, r.phi), 1e-12) << "x = " << r.x << " got " << got;
            ++normals;
        }
    }
    EXPECT_GE(zeros, 5);
    EXPECT_GE(normals, 3);
}

TEST(NormalCdf, ExactValuesAtZeroAndInTheFarTails) {
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    struct Case {
        double x;
        double want;
    };
    const Case cases[] = {
        {0.0, 0.5},      {-0.0, 0.5},      {5e-324, 0.5},   {-5e-324, 0.5},
        {-37.7, 0.0},    {-37.65, 0.0},    {-38.0, 0.0},    {-40.0, 0.0},    {-1419.5, 0.0},
        {-1419.7, 0.0},  {-1e10, 0.0},     {-max, 0.0},     {-inf, 0.0},
        {38.0, 1.0},     {40.0, 1.0},      {1419.7, 1.0},   {1e10, 1.0},     {max, 1.0},
        {inf, 1.0},
    };
    for (auto const& c : cases) {
        const double got = normal_cdf(c.x);
        EXPECT_EQ(reference::bits_of(got), reference::bits_of(c.want)) << "x = " << c.x << " got " << got;
    }
}

TEST(NormalCdf, SymmetricToAFewUlp) {
    // Phi(x) + Phi(-x) = 1: the two sides come from different forms (1 + erf
    // and erfc), so this ties them together.
    double worst = 0.0;
    for (auto const& r : reference_table()) {
        const double x = std::fabs(r.x);
        const double sum = normal_cdf(x) + normal_cdf(-x);
        const double err = std::fabs(sum - 1.0) / 0x1p-53;
        worst = std::max(worst, err);
        EXPECT_LE(err, 4.0) << "x = " << x << " sum - 1 = " << sum - 1.0;
    }
    std::printf("worst |Phi(x) + Phi(-x) - 1| = %.3g * 2^-53\n", worst);
}

TEST(NormalCdf, QuantilePointsOfNinetySevenAndAHalfPercent) {
    EXPECT_NEAR(normal_cdf(1.959963984540054), 0.975, 1e-15);
    EXPECT_NEAR(normal_cdf(-1.959963984540054), 0.025, 1e-15);
}

TEST(NormalCdf, ContinuousAcrossIntervalBoundaries) {
    // Groups 1 to 4 hold the two adjacent doubles on either side of
    // t = 0.46875 and t = 4 (x < 0, then x > 0). The step of the result
    // across the boundary must match the step of Phi itself.
    std::map<int, std::vector<Reference>> pairs;
    for (auto const& r : reference_table()) {
        if (r.group != 0) pairs[r.group].push_back(r);
    }
    ASSERT_EQ(pairs.size(), 4u);
    for (auto const& [group, pair] : pairs) {
        ASSERT_EQ(pair.size(), 2u) << "group " << group;
        const double step = normal_cdf(pair[1].x) - normal_cdf(pair[0].x);
        const double want = pair[1].phi - pair[0].phi;
        EXPECT_LE(std::fabs(step - want), 1e-15) << "group " << group << " x = " << pair[0].x;
        EXPECT_LE(normal_cdf(pair[0].x), normal_cdf(pair[1].x)) << "group " << group;
    }
}

TEST(NormalCdf, NanGivesNan) {
    EXPECT_TRUE(std::isnan(normal_cdf(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(normal_cdf(-std::numeric_limits<double>::quiet_NaN())));
}
