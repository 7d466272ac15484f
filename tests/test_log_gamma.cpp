// The log-gamma family: log_gamma, stirling_tail, log1p_series and log_beta.
// Edge cases (sentinels, exact zeros, the half-integer shortcut, the branch
// switches) and accuracy against mpmath (tools/make_exp_loggamma_reference.py).
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "numeric/kernels.h"
#include "reference_data.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double LOG_GAMMA_SENTINEL = -99.0;
constexpr double LOG_BETA_SENTINEL = 99.0;
constexpr double LN_GAMMA_3_2 = -0.12078223763524522;  // ln(sqrt(pi) / 2)
constexpr double EULER_GAMMA = 0.57721566490153286061;

double next_up(double x) { return std::nextafter(x, INF); }
double next_down(double x) { return std::nextafter(x, -INF); }

// ---- log_gamma -----------------------------------------------------------------

TEST(LogGamma, SentinelAtAndBelowTheLowerLimit) {
    const double lower_limit = 2.225073858507202e-308;  // one ulp above DBL_MIN
    const double at_or_below[] = {0.0, -0.0, -3.0, -0.5, 1e-310, DBL_TRUE_MIN, DBL_MIN, lower_limit, -INF};
    for (double x : at_or_below) {
        EXPECT_EQ(log_gamma(x), LOG_GAMMA_SENTINEL) << "x = " << x;
    }
    // The next double is an ordinary argument: ln Gamma(x) is about -ln x.
    EXPECT_NEAR(log_gamma(next_up(lower_limit)), 708.3964185322641, 1e-12);
}

struct ExactCase {
    const char* what;
    double x;
    double want;  // compared bit for bit
};

TEST(LogGamma, ExactValues) {
    const ExactCase cases[] = {
        {"ln Gamma(1)", 1.0, 0.0},
        {"ln Gamma(2)", 2.0, 0.0},
        {"the double below 1 is within the unit tolerance", 0.9999999999999999, 0.0},
        {"ln Gamma(3/2): the stored constant", 1.5, LN_GAMMA_3_2},
        {"half-integer shortcut below 1", 0.5, std::log(2.0) + LN_GAMMA_3_2},
        {"half-integer shortcut above 2", 3.5, std::log(3.75) + LN_GAMMA_3_2},
        {"half-integer shortcut, thirteen factors", 14.5, std::log(13.5 * 12.5 * 11.5 * 10.5 * 9.5 * 8.5 * 7.5 * 6.5 * 5.5 * 4.5 * 3.5 * 2.5 * 1.5) + LN_GAMMA_3_2},
    };
    for (ExactCase const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reference::bits_of(log_gamma(c.x)), reference::bits_of(c.want)) << log_gamma(c.x);
    }
}

TEST(LogGamma, NextToOneAndTwoAndTheFarEnds) {
    // Just below 2 (outside the unit tolerance) the rational form near 2
    // gives (1 - gamma) t to first order, t = -2^-52.
    const double below_two = next_down(2.0);
    EXPECT_NEAR(log_gamma(below_two), -(1.0 - EULER_GAMMA) * 0x1p-52, 1e-30);
    EXPECT_LT(log_gamma(below_two), 0.0);
    // The double above 1 lies 2^-52 away, outside the unit tolerance: the
    // form near 1 gives -gamma t.
    EXPECT_NEAR(log_gamma(next_up(1.0)), -EULER_GAMMA * 0x1p-52, 1e-30);
    // 1e-300: the reduction gives f = 1e300, y = 1; ln Gamma = 300 ln 10 + ...
    EXPECT_NEAR(log_gamma(1e-300), 690.7755278982137, 1e-12);
    // ln Gamma(x) exceeds the double range from about 2.5e305 up.
    EXPECT_EQ(log_gamma(1e306), INF);
    EXPECT_TRUE(std::isfinite(log_gamma(1e305)));
}

// Every row of the table below 15 within about 1e-14 absolute (relative
// for the large values of tiny arguments, where ln f itself carries a few
// ulp), from 15 up within a few parts in 1e16 relative; the remainder of
// Stirling's series from 15 up within 1e-15 relative (the first omitted
// term, B_14 / (14 * 13 x^13) = 7 / (1092 x^13), is 6e-16 of the tail at
// x = 15).
TEST(LogGamma, MatchesReferenceTable) {
    const auto rows = reference::read_rows("log_gamma_reference.txt");
    ASSERT_GT(rows.size(), 1000u);
    std::size_t below = 0;
    std::size_t above = 0;
    double worst_absolute = 0.0;
    double worst_relative = 0.0;
    double worst_tail = 0.0;
    for (auto const& row : rows) {
        ASSERT_EQ(row.size(), 3u);
        const double x = row[0];
        const double want = row[1];
        const double got = log_gamma(x);
        if (x < 15.0) {
            ++below;
            const double err = std::fabs(got - want);
            worst_absolute = std::fmax(worst_absolute, err);
            EXPECT_LE(err, std::fmax(1e-14, 1e-15 * std::fabs(want))) << "x = " << x;
        } else {
            ++above;
            const double err = reference::relative_error(got, want);
            worst_relative = std::fmax(worst_relative, err);
            EXPECT_LE(err, 6e-16) << "x = " << x;
            const double tail_err = reference::relative_error(stirling_tail(x), row[2]);
            worst_tail = std::fmax(worst_tail, tail_err);
            EXPECT_LE(tail_err, 1e-15) << "x = " << x;
        }
    }
    EXPECT_GT(below, 500u);
    EXPECT_GT(above, 300u);
    RecordProperty("worst_absolute_below_15", testing::PrintToString(worst_absolute));
    RecordProperty("worst_relative_from_15", testing::PrintToString(worst_relative));
    RecordProperty("worst_stirling_tail_relative", testing::PrintToString(worst_tail));
}

// ---- log1p_series ----------------------------------------------------------------

TEST(Log1pSeries, EdgeCases) {
    EXPECT_EQ(reference::bits_of(log1p_series(0.0)), reference::bits_of(0.0));
    // Tiny arguments: ln(1 + x) rounds to x itself.
    const double tiny[] = {1e-300, -1e-300, DBL_MIN, 1e-20, -1e-20};
    for (double x : tiny) EXPECT_EQ(log1p_series(x), x) << "x = " << x;
    // Beyond 1/32 in magnitude the library logarithm of x + 1 is used.
    const double outside[] = {0.03125000000000001, next_down(-0.03125), 0.5, -0.5, 10.0};
    for (double x : outside) EXPECT_EQ(log1p_series(x), std::log(x + 1.0)) << "x = " << x;
    EXPECT_EQ(log1p_series(-1.0), -INF);
}

// Within two units in the last place on [-1/32, 1/32], both ends included.
TEST(Log1pSeries, MatchesReferenceTable) {
    const auto rows = reference::read_rows("log1p_reference.txt");
    ASSERT_GT(rows.size(), 1000u);
    bool saw_upper_end = false;
    bool saw_lower_end = false;
    double worst = 0.0;
    for (auto const& row : rows) {
        ASSERT_EQ(row.size(), 2u);
        const double x = row[0];
        ASSERT_LE(std::fabs(x), 0.03125);
        saw_upper_end = saw_upper_end || x == 0.03125;
        saw_lower_end = saw_lower_end || x == -0.03125;
        const double ulps = reference::ulp_distance(log1p_series(x), row[1]);
        worst = std::fmax(worst, ulps);
        EXPECT_LE(ulps, 2.0) << "x = " << x;
    }
    EXPECT_TRUE(saw_upper_end);
    EXPECT_TRUE(saw_lower_end);
    RecordProperty("worst_ulp", testing::PrintToString(worst));
}

// ---- log_beta --------------------------------------------------------------------

TEST(LogBeta, SentinelForNonPositiveArguments) {
    const double pairs[][2] = {{0.0, 1.0}, {2.0, -1.0}, {-1.0, -1.0}, {0.0, 0.0}, {-0.0, 3.0}, {1.0, -INF}, {20.0, 0.0}};
    for (auto const& p : pairs) {
        EXPECT_EQ(log_beta(p[0], p[1]), LOG_BETA_SENTINEL) << p[0] << ", " << p[1];
    }
}

struct ClosedForm {
    const char* what;
    double a, b;
    double want;
    double tolerance;  // absolute
};

TEST(LogBeta, ClosedForms) {
    EXPECT_EQ(reference::bits_of(log_beta(1.0, 1.0)), reference::bits_of(0.0));
    // B(a, 1) = 1/a on both sides of the switch at 15; B(1/2, 1/2) = pi.
    const ClosedForm cases[] = {
        {"B(15, 1) = 1/15, asymptotic form", 15.0, 1.0, -std::log(15.0), 1e-14},
        {"B(1, 15)", 1.0, 15.0, -std::log(15.0), 1e-14},
        {"B(14, 1), three log_gamma values", 14.0, 1.0, -std::log(14.0), 1e-14},
        {"B(1e6, 1)", 1e6, 1.0, -std::log(1e6), 1e-13},
        {"B(2147483647, 1)", 2147483647.0, 1.0, -std::log(2147483647.0), 1e-13},
        {"B(1/2, 1/2) = pi", 0.5, 0.5, std::log(3.141592653589793), 1e-14},
        {"B(20, 2) = 1/420", 20.0, 2.0, -std::log(420.0), 1e-14},
    };
    for (ClosedForm const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(log_beta(c.a, c.b), c.want, c.tolerance);
    }
}

// Measured worst case over the table: 3.1e-15 of max(1, |ln B|). Below 15
// the error is the sum of three log_gamma errors, each about 1e-15 of its
// value; from 15 up it is a few ulp of the largest term, small * ln(big) or
// ln Gamma(small), which for equal large arguments exceeds |ln B| by a
// factor of about ln(big) / ln 2 (40 at 1e12). Hence a bound of 1e-14 of
// max(1, |ln B|). The result does not depend on the order of the arguments.
TEST(LogBeta, MatchesReferenceTableAndIsSymmetric) {
    const auto rows = reference::read_rows("log_beta_reference.txt");
    ASSERT_GT(rows.size(), 1000u);
    double worst = 0.0;
    for (auto const& row : rows) {
        ASSERT_EQ(row.size(), 3u);
        const double a = row[0];
        const double b = row[1];
        const double got = log_beta(a, b);
        const double err = std::fabs(got - row[2]) / std::fmax(1.0, std::fabs(row[2]));
        worst = std::fmax(worst, err);
        EXPECT_LE(err, 1e-14) << "a = " << a << ", b = " << b;
        EXPECT_EQ(reference::bits_of(log_beta(b, a)), reference::bits_of(got)) << "a = " << a << ", b = " << b;
    }
    RecordProperty("worst_scaled_error", testing::PrintToString(worst));
}

// A NaN argument once reached log_gamma's truncation of x to a 32-bit
// integer (undefined behaviour, found by fuzz/fuzz_log_gamma.cpp) after
// passing every range test, directly or through log_beta. A NaN goes back as
// a NaN.
TEST(LogGamma, NanArgumentsOfTheLogGammaFamilyGiveNan) {
    const double QNAN = std::numeric_limits<double>::quiet_NaN();
    const double NEG_NAN = std::bit_cast<double>(0xFFF8000000000000ull);
    const double PAYLOAD_NAN = std::bit_cast<double>(0x7FF4000000000123ull);
    const double HOST_MISSING = std::bit_cast<double>(0xFFFFD10000000000ull);
    struct Row {
        char const* what;
        double a, b;
        bool beta;  // log_beta(a, b), else log_gamma(a)
    };
    const Row rows[] = {
        {"log_gamma(NaN)", QNAN, 0, false},
        {"log_gamma(-NaN)", NEG_NAN, 0, false},
        {"log_gamma(NaN with a payload)", PAYLOAD_NAN, 0, false},
        {"log_gamma(the host's missing value)", HOST_MISSING, 0, false},
        {"log_beta(NaN, 2)", QNAN, 2.0, true},
        {"log_beta(3, NaN)", 3.0, QNAN, true},
        {"log_beta(NaN, 20)", QNAN, 20.0, true},
    };
    for (Row const& r : rows) {
        const double v = r.beta ? log_beta(r.a, r.b) : log_gamma(r.a);
        EXPECT_TRUE(std::isnan(v)) << r.what << " gave " << v;
    }
}

}  // namespace
