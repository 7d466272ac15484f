// Paths of the kernels that the other suites leave out and that a plausible
// fault would break, found by the coverage report (tools/coverage.sh; the
// remaining uncovered lines are listed with their reasons in
// docs/coverage.md).
#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "numeric/kernels.h"

namespace {

double ulps_apart(double a, double b) {
    const auto ia = std::bit_cast<std::int64_t>(a);
    const auto ib = std::bit_cast<std::int64_t>(b);
    return std::fabs(static_cast<double>(ia - ib));
}

// The general case of pow_guarded takes the square root when y is exactly
// 0.5, told by both words of y's bit pattern. Exponents that share 0.5's high
// word but not its low word must not take that shortcut:
// x^(1/2 + e) = sqrt(x) e^(e ln x).
TEST(CoverageGaps, ExponentsNextToOneHalfAreNotSquareRoots) {
    struct Row {
        double x;
        double e;  // y = 0.5 + e, with the high word of 0.5
    };
    const Row rows[] = {
        {2.0, 0x1p-53},  {2.0, 0x1p-40}, {1e10, 0x1p-30}, {1e300, 0x1p-22},
        {1e-300, 0x1p-22}, {3.5, 0x1p-25},
    };
    for (Row const& r : rows) {
        const double y = 0.5 + r.e;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(y) >> 32, 0x3FE00000u);
        ASSERT_NE(std::bit_cast<std::uint64_t>(y) & 0xFFFFFFFFu, 0u);
        const double want = std::sqrt(r.x) * std::exp(r.e * std::log(r.x));
        const double got = pow_guarded(r.x, y);
        EXPECT_LE(ulps_apart(got, want), 4.0) << r.x << "^" << y << ": " << got << ", want " << want;
        if (std::fabs(r.e * std::log(r.x)) > 1e-15) {
            EXPECT_NE(got, std::sqrt(r.x)) << "took the square-root shortcut";
        }
    }
}

}  // namespace
