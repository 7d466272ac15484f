// pow_guarded: the four routes ahead of the core (zero base, exponents beyond
// the 32-bit range, integral exponents, negative base), both exceptions and
// their resumed results, and the fdlibm core against correctly rounded
// values from mpmath (tests/data/pow_reference.txt, written by
// tools/make_pow_reference.py).
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#endif

#include <gtest/gtest.h>

#include "numeric/host_values.h"
#include "numeric/kernels.h"
#include "platform/exceptions.h"
#include "reference_data.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// What the host's handler saw: how many raises, the last code, and whether
// the last one came as a continuable exception without arguments (Linux:
// queued with si_code SI_QUEUE; Windows: flags 0, no parameters).
volatile std::sig_atomic_t g_raises = 0;
volatile std::uint32_t g_code = 0;
volatile bool g_continuable = false;

#if defined(_WIN32)
// A host's vectored handler that resumes: it records the code and continues.
LONG CALLBACK record_and_resume(EXCEPTION_POINTERS* info) {
    EXCEPTION_RECORD const* r = info->ExceptionRecord;
    if (r->ExceptionCode != EXCEPTION_FLT_OVERFLOW_CODE && r->ExceptionCode != EXCEPTION_POW_DOMAIN)
        return EXCEPTION_CONTINUE_SEARCH;
    g_raises = g_raises + 1;
    g_code = r->ExceptionCode;
    g_continuable = r->ExceptionFlags == 0 && r->NumberParameters == 0;
    return EXCEPTION_CONTINUE_EXECUTION;
}
#else
// A host's handler that resumes: it records the code and returns.
void record_and_resume(int, siginfo_t* info, void*) {
    g_raises = g_raises + 1;
    g_code = static_cast<std::uint32_t>(info->si_value.sival_int);
    g_continuable = info->si_code == SI_QUEUE;
}
#endif

class PowGuarded : public testing::Test {
protected:
    void SetUp() override {
#if defined(_WIN32)
        handler_ = AddVectoredExceptionHandler(1, record_and_resume);
        ASSERT_NE(handler_, nullptr);
#else
        struct sigaction action {};
        action.sa_sigaction = record_and_resume;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(sigaction(SIGFPE, &action, &previous_), 0);
#endif
        g_raises = 0;
        g_code = 0;
        g_continuable = false;
    }
#if defined(_WIN32)
    void TearDown() override { RemoveVectoredExceptionHandler(handler_); }

    void* handler_ = nullptr;
#else
    void TearDown() override { sigaction(SIGFPE, &previous_, nullptr); }

    struct sigaction previous_ {};
#endif
};

std::uint64_t bits(double x) { return reference::bits_of(x); }

struct Exact {
    double x;
    double y;
    double want;  // compared by bit pattern (sign of zero, MISSING_VALUE)
    const char* what;
};

void expect_exact(Exact const& c) {
    const double got = pow_guarded(c.x, c.y);
    EXPECT_EQ(bits(got), bits(c.want)) << c.what << ": pow_guarded(" << c.x << ", " << c.y << ") = " << got
                                       << ", want " << c.want;
}

// Results that every route settles without raising anything.
TEST_F(PowGuarded, ExactResultsOfEveryRouteRaiseNothing) {
    const Exact cases[] = {
        // Zero base: 1 for a zero exponent, +0.0 for every other, even
        // negative, infinite, NaN or beyond the 32-bit range.
        {0.0, 0.0, 1.0, "0^0"},
        {-0.0, 0.0, 1.0, "(-0)^0"},
        {0.0, -0.0, 1.0, "0^(-0)"},
        {-0.0, -0.0, 1.0, "(-0)^(-0)"},
        {0.0, 3.0, 0.0, "0^3"},
        {-0.0, 3.0, 0.0, "(-0)^3 is +0"},
        {0.0, -1.0, 0.0, "0^-1 is +0, not inf"},
        {-0.0, -1.0, 0.0, "(-0)^-1 is +0"},
        {-0.0, -0.5, 0.0, "(-0)^-0.5"},
        {0.0, kNaN, 0.0, "0^NaN"},
        {0.0, -kInf, 0.0, "0^-inf"},
        {0.0, 3e9, 0.0, "0^3e9"},
        {-0.0, -3e9, 0.0, "(-0)^-3e9"},

        // Logarithmic route, no overflow: underflow gives +0.0.
        {0.5, 3e9, 0.0, "0.5^3e9"},
        {0.5, kInf, 0.0, "0.5^inf"},
        {2.0, -kInf, 0.0, "2^-inf"},
        {2.0, -3e9, 0.0, "2^-3e9"},
        {1e-300, 2147483648.0, 0.0, "1e-300^2^31"},
        {kInf, -kInf, 0.0, "inf^-inf"},
        {1.0, kInf, 1.0, "1^inf (t is NaN; not passed on)"},
        {1.0, -3e9, 1.0, "1^-3e9"},

        // Integral exponent: repeated squaring, IEEE results, no checks.
        {7.5, 0.0, 1.0, "7.5^0"},
        {kNaN, 0.0, 1.0, "NaN^0"},
        {kInf, 0.0, 1.0, "inf^0"},
        {-kInf, -0.0, 1.0, "(-inf)^-0"},
        {-2.0, 3.0, -8.0, "(-2)^3"},
        {2.0, -3.0, 0.125, "2^-3"},
        {-2.0, -1.0, -0.5, "(-2)^-1"},
        {-3.0, 3.0, -27.0, "(-3)^3"},
        {3.0, 33.0, 5559060566555523.0, "3^33, every product exact"},
        {10.0, 400.0, kInf, "10^400 overflows to +inf silently"},
        {-10.0, 401.0, -kInf, "(-10)^401 overflows to -inf"},
        {2.0, -1074.0, 0x1p-1074, "2^-1074, the smallest subnormal"},
        {0.5, 1074.0, 0x1p-1074, "0.5^1074"},
        {2.0, -1075.0, 0.0, "2^-1075 rounds to +0 (tie to even)"},
        {-0.5, 1075.0, -0.0, "(-0.5)^1075 underflows to -0"},
        {-kInf, 3.0, -kInf, "(-inf)^3"},
        {-kInf, -3.0, -0.0, "(-inf)^-3"},
        {-1.0, 2147483647.0, -1.0, "y = 2147483647 is integral, not logarithmic"},
        {-1.0, -2147483647.0, -1.0, "y = -2147483647 is integral"},
        {-1.0, 2147483646.0, 1.0, "(-1)^even"},
        {1.5, 2147483647.0, kInf, "1.5^2147483647"},
        {0.5, -2147483647.0, kInf, "0.5^-2147483647"},
        {2.0, -2147483647.0, 0.0, "2^-2147483647"},

        // General case: the published special cases that remain.
        {2.0, 0.5, 0x1.6a09e667f3bcdp+0, "2^0.5 is the rounded sqrt(2)"},
        {0x1p-1074, 0.5, 0x1p-537, "sqrt of the smallest subnormal"},
        {kInf, 0.5, kInf, "inf^0.5"},
        {kInf, -0.5, 0.0, "inf^-0.5"},
        {kInf, 1e-300, kInf, "inf^1e-300"},
        {kInf, -2147483646.5, 0.0, "inf^-2147483646.5"},
        {1.0, 0.3, 1.0, "1^0.3"},
        {1.0, -2147483646.5, 1.0, "1^-2147483646.5"},
        {4.0, 1.5, 8.0, "4^1.5"},
        {0x1p-1000, 1.5, 0.0, "2^-1500 underflows to +0"},
        {2.0, -1075.5, 0.0, "2^-1075.5 underflows to +0"},
        {1e-300, 3.5, 0.0, "1e-300^3.5"},
        {2.0, -1074.5, 0x1p-1074, "2^-1074.5 rounds up to the smallest subnormal"},
        // General-case overflow gives the host's missing value.
        {10.0, 400.5, MISSING_VALUE, "10^400.5"},
        {1e300, 1.5, MISSING_VALUE, "1e300^1.5"},
        {0.5, -1100.5, MISSING_VALUE, "0.5^-1100.5"},
        {DBL_MAX, 1.0000001, MISSING_VALUE, "DBL_MAX^1.0000001"},
        {0x1p-1074, -0.96, MISSING_VALUE, "(2^-1074)^-0.96"},
        {1.000001, 2147483646.5, MISSING_VALUE, "(1 + 1e-6)^2147483646.5"},
        {2.0, 1024.5, MISSING_VALUE, "2^1024.5"},
    };
    for (Exact const& c : cases) expect_exact(c);
    EXPECT_EQ(g_raises, 0);
}

// Inputs the callers never pass (NaN in the core or on the logarithmic
// route) still give fixed results, without a trap or undefined behaviour.
TEST_F(PowGuarded, NaNOperandsGiveFixedResults) {
    const double negative_nan = std::copysign(kNaN, -1.0);
    const Exact cases[] = {
        {kNaN, 0.5, MISSING_VALUE, "NaN^0.5"},
        {kNaN, 0.3, MISSING_VALUE, "NaN^0.3"},
        {negative_nan, 0.3, MISSING_VALUE, "(-NaN)^0.3"},
        {kNaN, kNaN, MISSING_VALUE, "NaN^NaN"},
        {kNaN, 3e9, MISSING_VALUE, "NaN^3e9"},
        {2.0, kNaN, kInf, "2^NaN"},
        {0.5, kNaN, 0.0, "0.5^NaN"},
        {2.0, negative_nan, 0.0, "2^-NaN"},
        {0.5, negative_nan, kInf, "0.5^-NaN"},
        {kInf, kNaN, kInf, "inf^NaN"},
        {1.0, kNaN, 1.0, "1^NaN"},
    };
    for (Exact const& c : cases) expect_exact(c);
    EXPECT_EQ(g_raises, 0);
}

struct Raising {
    double x;
    double y;
    std::uint32_t code;
    const char* what;
};

// Both exceptions are queued with their code; a handler that returns
// resumes the call, which then gives DBL_MAX.
TEST_F(PowGuarded, ExceptionsCarryTheirCodeAndResumeToDblMax) {
    const Raising cases[] = {
        {10.0, 3e9, EXCEPTION_FLT_OVERFLOW_CODE, "10^3e9"},
        {2.0, kInf, EXCEPTION_FLT_OVERFLOW_CODE, "2^inf"},
        {0.5, -kInf, EXCEPTION_FLT_OVERFLOW_CODE, "0.5^-inf"},
        {kInf, kInf, EXCEPTION_FLT_OVERFLOW_CODE, "inf^inf"},
        {1e-300, -3e9, EXCEPTION_FLT_OVERFLOW_CODE, "1e-300^-3e9"},
        {1.000001, 2147483647.5, EXCEPTION_FLT_OVERFLOW_CODE, "y = 2147483647.5 is logarithmic"},
        {-8.0, 1.0 / 3.0, EXCEPTION_POW_DOMAIN, "(-8)^(1/3)"},
        {-2.0, 0.5, EXCEPTION_POW_DOMAIN, "(-2)^0.5"},
        {-2.0, -2147483646.5, EXCEPTION_POW_DOMAIN, "(-2)^-2147483646.5"},
        {-kInf, 0.5, EXCEPTION_POW_DOMAIN, "(-inf)^0.5"},
        {-0x1p-1074, 0.5, EXCEPTION_POW_DOMAIN, "negative subnormal base"},
        {-0.5, kNaN, EXCEPTION_POW_DOMAIN, "(-0.5)^NaN"},
        {-2.0, 3e9, EXCEPTION_POW_DOMAIN, "(-2)^3e9, an even integer beyond the range"},
        {-1.0, 2147483648.0, EXCEPTION_POW_DOMAIN, "(-1)^2^31"},
        {-2.0, kInf, EXCEPTION_POW_DOMAIN, "(-2)^inf"},
        {-0.5, -kInf, EXCEPTION_POW_DOMAIN, "(-0.5)^-inf"},
    };
    for (Raising const& c : cases) {
        g_raises = 0;
        g_code = 0;
        g_continuable = false;
        const double got = pow_guarded(c.x, c.y);
        EXPECT_EQ(g_raises, 1) << c.what;
        EXPECT_EQ(g_code, c.code) << c.what;
        EXPECT_TRUE(g_continuable) << c.what;
        EXPECT_EQ(bits(got), bits(DBL_MAX)) << c.what << ": resumed result " << got;
    }
}

// The logarithmic route has its own overflow threshold, ln(DBL_MAX) =
// 709.782712893384, below the exponential's 709.78271289339: a t in between
// raises here (the exponential alone would return +inf without a raise), and
// the largest t not above it does not raise. Below -708.3964185 the result
// is +0.0, at or just above it a normal number. The inputs are found by
// stepping y one ulp at a time until t = log(x) * y crosses the threshold.
TEST_F(PowGuarded, LogarithmicRouteThresholds) {
    const double x = 1.0 + 0x1p-22;
    const double step_up = kInf;

    // Overflow side: the first y whose t exceeds 709.782712893384.
    double y = 709.7827128933 / std::log(x);
    ASSERT_GT(y, 2147483647.0);
    int steps = 0;
    while (std::log(x) * y <= 709.782712893384 && steps < 100000) {
        y = std::nextafter(y, step_up);
        ++steps;
    }
    const double below = std::nextafter(y, 0.0);
    const double t = std::log(x) * y;
    ASSERT_GT(t, 709.782712893384);
    ASSERT_LE(t, 709.78271289339) << "the step in t is too coarse for the window";

    EXPECT_EQ(bits(pow_guarded(x, y)), bits(DBL_MAX));
    EXPECT_EQ(g_raises, 1);
    EXPECT_EQ(g_code, EXCEPTION_FLT_OVERFLOW_CODE);

    g_raises = 0;
    const double near_max = pow_guarded(x, below);
    EXPECT_EQ(g_raises, 0) << "t = " << std::log(x) * below << " must not raise";
    EXPECT_TRUE(near_max > 1e308) << near_max;  // +inf when t is 1024 * ln 2 itself

    // Underflow side: the first y (growing in magnitude) whose t falls below
    // -708.3964185 gives +0.0; the one before gives a normal number.
    double v = -708.3964184999 / std::log(x);
    steps = 0;
    while (std::log(x) * v >= -708.3964185 && steps < 100000) {
        v = std::nextafter(v, -kInf);
        ++steps;
    }
    ASSERT_LT(std::log(x) * v, -708.3964185);
    const double last_normal = std::nextafter(v, 0.0);
    EXPECT_EQ(bits(pow_guarded(x, v)), bits(0.0));
    const double tiny = pow_guarded(x, last_normal);
    EXPECT_GE(tiny, DBL_MIN);
    EXPECT_LE(reference::relative_error(tiny, std::exp(std::log(x) * last_normal)), 3e-13) << tiny;
    EXPECT_EQ(g_raises, 0);
}

struct ReferenceRow {
    double x, y, want, frac;
    int group;
};

std::vector<ReferenceRow> load_reference() {
    std::vector<ReferenceRow> rows;
    for (auto const& r : reference::read_rows("pow_reference.txt")) {
        if (r.size() != 5) continue;
        rows.push_back({r[0], r[1], r[2], r[3], static_cast<int>(r[4])});
    }
    return rows;
}

// The general case within 1 ulp of the correctly rounded value; y = 0.5 is
// exactly the rounded square root; overflowing rows give MISSING_VALUE.
// The worst true error (ulps from the exact value) is printed.
TEST_F(PowGuarded, GeneralCaseWithinOneUlpOfCorrectlyRounded) {
    const std::vector<ReferenceRow> rows = load_reference();
    ASSERT_GT(rows.size(), 4000u) << "tests/data/pow_reference.txt missing or short";

    int checked = 0;
    int subnormal = 0;
    double worst = 0.0;
    ReferenceRow worst_row{};
    for (ReferenceRow const& r : rows) {
        if (r.group > 9) continue;
        ++checked;
        const double got = pow_guarded(r.x, r.y);
        if (std::isinf(r.want)) {
            EXPECT_EQ(bits(got), MISSING_VALUE_BITS) << std::hexfloat << r.x << " ^ " << r.y << " = " << got;
            continue;
        }
        if (r.want < DBL_MIN) ++subnormal;
        ASSERT_TRUE(got >= 0.0 && got < kInf) << std::hexfloat << r.x << " ^ " << r.y << " = " << got;
        const double distance = reference::ulp_distance(got, r.want);
        if (r.group == 6) {
            EXPECT_EQ(distance, 0.0) << std::hexfloat << "sqrt(" << r.x << ") = " << got << ", want " << r.want;
        } else {
            EXPECT_LE(distance, 1.0) << std::hexfloat << r.x << " ^ " << r.y << " = " << got << ", want "
                                     << r.want << " (group " << r.group << ")";
        }
        const double signed_distance = got >= r.want ? distance : -distance;
        const double error = std::fabs(signed_distance - r.frac);
        if (error > worst) {
            worst = error;
            worst_row = r;
        }
    }
    EXPECT_GT(checked, 3000);
    EXPECT_GT(subnormal, 300);
    EXPECT_EQ(g_raises, 0) << "the general case raises nothing";
    std::printf("[ info ] %d cases, %d subnormal results; worst error %.3f ulp at x = %a, y = %a\n", checked,
                subnormal, worst, worst_row.x, worst_row.y);
}

// The logarithmic route (|y| > 2147483647, no overflow) within the accuracy
// of log(x) * y and the exponential: relative 3e-13.
TEST_F(PowGuarded, LogarithmicRouteMatchesReference) {
    const std::vector<ReferenceRow> rows = load_reference();
    int checked = 0;
    for (ReferenceRow const& r : rows) {
        if (r.group != 10) continue;
        ++checked;
        const double got = pow_guarded(r.x, r.y);
        EXPECT_LE(reference::relative_error(got, r.want), 3e-13)
            << std::hexfloat << r.x << " ^ " << r.y << " = " << got << ", want " << r.want;
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(g_raises, 0);
}

#if defined(_WIN32)
// Without a handler a raise does not return: the unhandled exception ends the
// process, whose exit code is the exception code. (No error box or debugger:
// the child asks for none.)
TEST(PowGuardedDefaultDisposition, UnhandledExceptionsEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetErrorMode(SEM_NOGPFAULTERRORBOX);
            volatile double r = pow_guarded(-8.0, 1.0 / 3.0);
            (void)r;
            std::_Exit(0);
        },
        testing::ExitedWithCode(static_cast<int>(EXCEPTION_POW_DOMAIN)), "");
    EXPECT_EXIT(
        {
            SetErrorMode(SEM_NOGPFAULTERRORBOX);
            volatile double r = pow_guarded(10.0, 3e9);
            (void)r;
            std::_Exit(0);
        },
        testing::ExitedWithCode(static_cast<int>(EXCEPTION_FLT_OVERFLOW_CODE)), "");
}
#else
// Under the default SIGFPE disposition a raise does not return: the process
// ends, so no caller sees a result. (Sanitizer runtimes take over SIGFPE.)
TEST(PowGuardedDefaultDisposition, UnhandledExceptionsEndTheProcess) {
#if TIRSOLEK_SANITIZED
    GTEST_SKIP() << "sanitizers install their own SIGFPE handling";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal(SIGFPE, SIG_DFL);
            volatile double r = pow_guarded(-8.0, 1.0 / 3.0);
            (void)r;
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(
        {
            signal(SIGFPE, SIG_DFL);
            volatile double r = pow_guarded(10.0, 3e9);
            (void)r;
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
#endif
}
#endif

// The general case takes the square root when y is exactly 0.5, told by both
// words of y's bit pattern. Exponents that share 0.5's high word but not its
// low word must not take that shortcut: x^(1/2 + e) = sqrt(x) e^(e ln x).
TEST_F(PowGuarded, ExponentsNextToOneHalfAreNotSquareRoots) {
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
        ASSERT_EQ(bits(y) >> 32, 0x3FE00000u);
        ASSERT_NE(bits(y) & 0xFFFFFFFFu, 0u);
        const double want = std::sqrt(r.x) * std::exp(r.e * std::log(r.x));
        const double got = pow_guarded(r.x, y);
        EXPECT_LE(reference::ulp_distance(got, want), 4.0) << r.x << "^" << y << ": " << got << ", want " << want;
        if (std::fabs(r.e * std::log(r.x)) > 1e-15) {
            EXPECT_NE(got, std::sqrt(r.x)) << "took the square-root shortcut";
        }
    }
}

}  // namespace
