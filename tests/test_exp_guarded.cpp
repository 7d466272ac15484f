// exp_guarded and scale_by_pow2: the limits of the exponential, the
// exponent-field scaling and its IEEE overflow flag, accuracy against
// mpmath, and the overflow exception as a host sees it (a handler that
// records the code and resumes; the default disposition ends the process).
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "platform/exceptions.h"
#include "reference_data.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>
#endif

namespace {

// Checks numeric results, IEEE status flags and the platform overflow exception together, since
// one call can produce all three. Process-wide globals carry what the exception handler saw back
// to the test; ResumingHandler clears them, installs the handler and puts the earlier state back
// on destruction. Table rows then follow one order: reset the count, clear the flags, make the
// call, and read the flags before any other arithmetic can touch them. An argument that raises
// needs a live ResumingHandler, or else the process ends, which the death test at the end relies
// on.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

// Steps to the adjacent double, so a row next to a threshold shows whether the comparison there is
// strict.
double next_up(double x) { return std::nextafter(x, INF); }
double next_down(double x) { return std::nextafter(x, -INF); }

// ---- A host's resuming handler for the overflow exception -------------------

struct Observed {
    int count;
    std::uint32_t code;
    bool continuable;  // Windows: flags 0; Linux: queued with si_code SI_QUEUE
    bool no_arguments;
};

// A handler gets no pointer to the test's own data, so its findings go through these globals. They
// are volatile because they change outside the normal flow of the code. One set serves the whole
// process, so two ResumingHandlers alive at once would overwrite each other's record.
volatile std::sig_atomic_t g_count = 0;
volatile std::uint32_t g_code = 0;
volatile bool g_continuable = false;
volatile bool g_no_arguments = false;
#if !defined(_WIN32)
volatile long g_thread_id = 0;
#endif

#if defined(_WIN32)
LONG CALLBACK record_and_resume(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    // Other exceptions are passed on to the next handler; resuming them here would hide a real
    // fault.
    if (record->ExceptionCode != EXCEPTION_FLT_OVERFLOW_CODE) return EXCEPTION_CONTINUE_SEARCH;
    g_code = record->ExceptionCode;
    g_continuable = record->ExceptionFlags == 0;
    g_no_arguments = record->NumberParameters == 0;
    g_count = g_count + 1;
    // Execution goes on where the exception was raised, so exp_guarded returns a value. Windows
    // permits this only for a continuable exception, one with flags 0.
    return EXCEPTION_CONTINUE_EXECUTION;
}
#else
extern "C" void record_and_resume(int signo, siginfo_t* info, void*) {
    if (signo != SIGFPE) return;
    // The code travels as a signed int in the signal's value. 0xC0000091 arrives as -1073741679,
    // and the cast to unsigned restores the original bits.
    g_code = static_cast<std::uint32_t>(info->si_value.sival_int);
    // SI_QUEUE marks a signal queued by software. A SIGFPE from a faulting instruction has another
    // si_code, and returning from its handler would not simply carry on after the fault.
    g_continuable = info->si_code == SI_QUEUE;
    g_no_arguments = true;  // a signal carries the code and nothing else
    // The kernel's thread id tells which thread ran the handler; RaisedOnTheCallingThread compares
    // it with the worker's.
    g_thread_id = static_cast<long>(syscall(SYS_gettid));
    g_count = g_count + 1;
}
#endif

// Installs the recording handler for its lifetime, as a host would.
class ResumingHandler {
public:
    ResumingHandler() {
        // Cleared before the handler goes in, so that records left by an earlier test are not
        // taken for new ones.
        g_count = 0;
        g_code = 0;
        g_continuable = false;
        g_no_arguments = false;
#if defined(_WIN32)
        // A non-zero first argument puts this handler at the front of the vectored list.
        handle_ = AddVectoredExceptionHandler(1, record_and_resume);
#else
        struct sigaction action {};
        action.sa_sigaction = record_and_resume;
        // SA_SIGINFO selects the three-argument handler; without it the siginfo_t that holds the
        // code would not be passed.
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGFPE, &action, &previous_);
#endif
    }
    ~ResumingHandler() {
#if defined(_WIN32)
        RemoveVectoredExceptionHandler(handle_);
#else
        sigaction(SIGFPE, &previous_, nullptr);
#endif
    }
    // A copy would remove the handler or restore the old action a second time when destroyed.
    ResumingHandler(ResumingHandler const&) = delete;
    ResumingHandler& operator=(ResumingHandler const&) = delete;

    // Takes a plain copy of the globals, so later raises or resets do not alter what the test
    // compares.
    static Observed observed() { return {g_count, g_code, g_continuable, g_no_arguments}; }
    // Clears the count alone. The code and the two booleans keep the values of the last exception,
    // so they mean something only when the count is not 0.
    static void reset() { g_count = 0; }

private:
#if defined(_WIN32)
    void* handle_;
#else
    struct sigaction previous_;
#endif
};

// ---- exp_guarded edge cases ------------------------------------------------

enum class Expect {
    IS_ONE,        // exactly 1.0
    IS_PLUS_ZERO,  // +0.0
    IS_PLUS_INF,   // +inf
    IS_CLOSE,      // finite, within 1e-13 relative of value
    IS_NAN,
};

struct ExpEdge {
    const char* what;
    double x;
    Expect expect;
    double value;
    bool raises;  // the overflow exception reaches the handler (once)
};

TEST(ExpGuarded, EdgeCases) {
    // The exponential of 709.782712893384 is about 2^1024, just past DBL_MAX. Its lower neighbour
    // still gives a finite 1.797e+308, so the two rows enclose the point where the scaling starts
    // to overflow.
    const double last_below_1024_ln2 = next_down(709.782712893384);
    // The rows split the upper end into three zones: finite below 1024 ln 2; +inf with the flag
    // alone from there up to and including EXP_OVERFLOW_THRESHOLD; +inf with the flag and the
    // exception above it.
    const ExpEdge cases[] = {
        {"zero", 0.0, Expect::IS_ONE, 0, false},
        {"minus zero", -0.0, Expect::IS_ONE, 0, false},
        {"1e-20", 1e-20, Expect::IS_ONE, 0, false},
        {"-1e-20", -1e-20, Expect::IS_ONE, 0, false},
        {"2.7e-20", 2.7e-20, Expect::IS_ONE, 0, false},
        {"-2.7e-20", -2.7e-20, Expect::IS_ONE, 0, false},
        {"the unit threshold itself (computed, rounds to 1)", 2.710505e-20, Expect::IS_ONE, 0, false},
        {"underflow threshold: normal, just above DBL_MIN", EXP_UNDERFLOW_THRESHOLD, Expect::IS_CLOSE,
         2.2250739302972628e-308, false},
        {"just below the underflow threshold", next_down(EXP_UNDERFLOW_THRESHOLD), Expect::IS_PLUS_ZERO, 0, false},
        {"-1000", -1000.0, Expect::IS_PLUS_ZERO, 0, false},
        {"-inf", -INF, Expect::IS_PLUS_ZERO, 0, false},
        {"last double below 1024 ln 2", last_below_1024_ln2, Expect::IS_CLOSE, 1.79769313486211e+308, false},
        {"1024 ln 2: the scaling overflows, no exception", 709.782712893384, Expect::IS_PLUS_INF, 0, false},
        {"overflow threshold itself: no exception", EXP_OVERFLOW_THRESHOLD, Expect::IS_PLUS_INF, 0, false},
        {"just above the overflow threshold", next_up(EXP_OVERFLOW_THRESHOLD), Expect::IS_PLUS_INF, 0, true},
        {"710, resumed: n = 1024 and the scaling overflows", 710.0, Expect::IS_PLUS_INF, 0, true},
        {"1e9, resumed: n within 32 bits, exponent field saturates", 1e9, Expect::IS_PLUS_INF, 0, true},
        {"1e10, resumed: beyond the 32-bit range of n", 1e10, Expect::IS_PLUS_INF, 0, true},
        {"DBL_MAX, resumed", DBL_MAX, Expect::IS_PLUS_INF, 0, true},
        {"+inf, resumed", INF, Expect::IS_PLUS_INF, 0, true},
        {"NaN", NAN_VALUE, Expect::IS_NAN, 0, false},
    };
    // Stays installed for the whole table, because the first raising row would otherwise end the
    // process.
    ResumingHandler handler;
    for (ExpEdge const& c : cases) {
        SCOPED_TRACE(c.what);
        ResumingHandler::reset();
        std::feclearexcept(FE_ALL_EXCEPT);
        const double got = exp_guarded(c.x);
        // Read directly after the call, since the arithmetic in the checks below could set flags
        // of its own.
        const bool overflow_flag = std::fetestexcept(FE_OVERFLOW) != 0;
        const Observed seen = ResumingHandler::observed();
        // +inf always comes from the scaling step, DBL_MAX * DBL_MAX, with
        // the IEEE overflow flag; after a resumed exception too, since the
        // computation goes on through the later steps.
        EXPECT_EQ(overflow_flag, c.expect == Expect::IS_PLUS_INF);
        EXPECT_EQ(seen.count, c.raises ? 1 : 0);
        // The code is compared only after a raise: reset() leaves g_code alone, so in a quiet row
        // it may still hold the code of an earlier one.
        if (c.raises) {
            EXPECT_EQ(seen.code, 0xC0000091u);
        }
        // Zero is compared by bits because -0.0 == 0.0 is true, and only the pattern 0 proves the
        // sign positive. NaN has many patterns and equals nothing, so it needs isnan.
        switch (c.expect) {
            case Expect::IS_ONE: EXPECT_EQ(reference::bits_of(got), reference::bits_of(1.0)); break;
            case Expect::IS_PLUS_ZERO: EXPECT_EQ(reference::bits_of(got), 0u); break;
            case Expect::IS_PLUS_INF: EXPECT_EQ(got, INF); break;
            case Expect::IS_NAN: EXPECT_TRUE(std::isnan(got)); break;
            case Expect::IS_CLOSE:
                // Rules out zero and subnormals, which have lost precision or all of it.
                EXPECT_TRUE(std::isnormal(got)) << got;
                EXPECT_LE(reference::relative_error(got, c.value), 1e-13) << got;
                break;
        }
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    // The underflow end stays normal: the smallest result is above DBL_MIN.
    EXPECT_GT(exp_guarded(EXP_UNDERFLOW_THRESHOLD), DBL_MIN);
}

// ---- Accuracy against mpmath -------------------------------------------------

TEST(ExpGuarded, MatchesReferenceTable) {
    const auto rows = reference::read_rows("exp_guarded_reference.txt");
    // An empty or truncated table would otherwise pass without testing much.
    ASSERT_GT(rows.size(), 1000u);
    double worst_relative = 0.0;
    double worst_ulp_unit = 0.0;
    std::size_t unit_rows = 0;
    for (auto const& row : rows) {
        // Stops the test before row[1] or row[2] could be read past the end of a short row.
        ASSERT_EQ(row.size(), 3u);
        const double x = row[0];
        const double got = exp_guarded(x);
        const double err = reference::relative_error(got, row[1]);
        worst_relative = std::fmax(worst_relative, err);
        // The single-constant reduction loses about |n| * 1e-17 relative:
        // up to 8e-14 at the ends of the range.
        EXPECT_LE(err, 1e-13) << "x = " << x;
        // A third column of 1 marks a row with |x| <= 1, which is held to 2 ulps as well. That is
        // at most about 4.4e-16 relative, over 200 times tighter than the 1e-13 asked of the other
        // rows.
        if (row[2] == 1.0) {
            ++unit_rows;
            ASSERT_LE(std::fabs(x), 1.0);
            const double ulps = reference::ulp_distance(got, row[1]);
            worst_ulp_unit = std::fmax(worst_ulp_unit, ulps);
            EXPECT_LE(ulps, 2.0) << "x = " << x;
        }
    }
    EXPECT_GT(unit_rows, 1000u);
    RecordProperty("worst_relative_error", testing::PrintToString(worst_relative));
    RecordProperty("worst_ulp_for_abs_x_le_1", testing::PrintToString(worst_ulp_unit));
}

// ---- scale_by_pow2 -----------------------------------------------------------

struct ScaleEdge {
    const char* what;
    double x;
    std::int32_t k;
    double want;  // compared bit for bit
};

TEST(ScaleByPow2, EdgeCases) {
    // The rows follow the biased exponent field. 1.0 has field 1023: k = 1023 gives 2046, the
    // largest finite field, k = 1024 gives 2047 and so +inf, and k = -1023 gives 0 and so +0. Out
    // of range, the sign of x is dropped in both directions, while zeros and infinities passed in
    // keep theirs.
    const ScaleEdge cases[] = {
        {"0.75 * 2^3", 0.75, 3, 6.0},
        {"1 * 2^-1022 is DBL_MIN", 1.0, -1022, DBL_MIN},
        {"1 * 2^-1024 underflows to +0", 1.0, -1024, 0.0},
        {"-1 * 2^1024 overflows to +inf", -1.0, 1024, INF},
        {"-3 * 2^-2000 underflows to +0", -3.0, -2000, 0.0},
        {"-0 is returned unchanged", -0.0, 5, -0.0},
        {"+0 is returned unchanged", 0.0, -5, 0.0},
        {"negative, normal range", -1.5, 10, -1536.0},
        {"k = 0", 0x1.23456789abcdep+7, 0, 0x1.23456789abcdep+7},
        {"largest power of two", 1.0, 1023, 0x1p+1023},
        {"DBL_MAX unchanged", DBL_MAX, 0, DBL_MAX},
        {"DBL_MAX * 2 overflows", DBL_MAX, 1, INF},
        {"down to DBL_MIN keeps the fraction", 0x1.fffffffffffffp+0, -1022, 0x1.fffffffffffffp-1022},
        {"field 0 from a power of two: +0", 1.0, -1023, 0.0},
        {"field 0 from a non power of two: +0, no subnormal", -1.5, -1023, 0.0},
        {"largest k: no 32-bit wrap-around", DBL_MAX, INT32_MAX, INF},
        {"smallest k", DBL_MAX, INT32_MIN, 0.0},
        {"subnormal, k < 0: +0", DBL_TRUE_MIN, -1, 0.0},
        {"subnormal, k = 0: below the normal range, +0", DBL_TRUE_MIN, 0, 0.0},
        {"subnormal scaled into the normal range, exactly", DBL_TRUE_MIN, 1074, 1.0},
        {"subnormal with fraction bits", 0x1.8p-1030, 10, 0x1.8p-1020},
        {"+inf unchanged", INF, -5, INF},
        {"-inf unchanged", -INF, 3, -INF},
    };
    for (ScaleEdge const& c : cases) {
        SCOPED_TRACE(c.what);
        // Bits are compared so that -0.0 and +0.0 count as different results.
        EXPECT_EQ(reference::bits_of(scale_by_pow2(c.x, c.k)), reference::bits_of(c.want));
    }
    EXPECT_TRUE(std::isnan(scale_by_pow2(NAN_VALUE, 3)));
}

// Wherever x * 2^k is a normal number the exponent arithmetic is exact: it
// agrees with the library's ldexp bit for bit.
TEST(ScaleByPow2, ExactInTheNormalRange) {
    // The fixed seed makes a failure repeat on the next run of the same build.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-1022, 1023);
    // Wide enough to leave the range at both ends from any starting exponent: -1022 + 2100 = 1078
    // overflows, and 1023 - 2100 = -1077 lies below the smallest subnormal, 2^-1074.
    std::uniform_int_distribution<int> shift(-2100, 2100);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = std::ldexp((i & 1) ? -mantissa(rng) : mantissa(rng), exponent(rng));
        const int k = shift(rng);
        const double want = std::ldexp(x, k);
        if (std::isnormal(want)) {
            ++compared;
            ASSERT_EQ(reference::bits_of(scale_by_pow2(x, k)), reference::bits_of(want)) << x << " * 2^" << k;
        } else if (std::isinf(want)) {
            // ldexp gives -inf for a negative x here, whereas scale_by_pow2 gives +inf, so the
            // expected value is INF and not want.
            ASSERT_EQ(scale_by_pow2(x, k), INF) << x << " * 2^" << k;
        } else {
            // ldexp may return a subnormal or a signed zero here; scale_by_pow2 has to give +0 for
            // all of them. For example, -1.5 * 2^-1030 is a negative subnormal in ldexp and plain
            // 0 bits here.
            ASSERT_EQ(reference::bits_of(scale_by_pow2(x, k)), 0u) << x << " * 2^" << k;
        }
    }
    // Keeps the bit-for-bit branch from going nearly unused. For each starting exponent 2046 of
    // the 4201 shifts land in the normal range, so about 9700 of the 20000 draws should be
    // compared.
    EXPECT_GT(compared, 5000);
}

// ---- The IEEE flags ----------------------------------------------------------

struct FlagCase {
    const char* what;
    // A function rather than a value, so that the computation runs after the flags are cleared and
    // not while the table is built.
    double (*call)();
    bool overflow;
};

TEST(ScaleByPow2, OverflowRaisesTheIeeeFlagAndUnderflowNone) {
    // No handler is installed in this test, so a row may overflow in the scaling but must not use
    // an argument above EXP_OVERFLOW_THRESHOLD, which would end the process.
    const FlagCase cases[] = {
        {"scale_by_pow2(-1, 1024)", [] { return scale_by_pow2(-1.0, 1024); }, true},
        {"scale_by_pow2(DBL_MAX, 1)", [] { return scale_by_pow2(DBL_MAX, 1); }, true},
        {"exp_guarded(1024 ln 2)", [] { return exp_guarded(709.782712893384); }, true},
        {"exp_guarded(709)", [] { return exp_guarded(709.0); }, false},
        {"scale_by_pow2(1, -1024)", [] { return scale_by_pow2(1.0, -1024); }, false},
        {"exp_guarded(-800)", [] { return exp_guarded(-800.0); }, false},
        {"exp_guarded(underflow threshold)", [] { return exp_guarded(EXP_UNDERFLOW_THRESHOLD); }, false},
    };
    for (FlagCase const& c : cases) {
        SCOPED_TRACE(c.what);
        std::feclearexcept(FE_ALL_EXCEPT);
        // The volatile store keeps the call from being optimised away as unused.
        volatile double result = c.call();
        (void)result;
        EXPECT_EQ(std::fetestexcept(FE_OVERFLOW) != 0, c.overflow);
        // Underflow must stay unflagged even where the result is +0. FE_INEXACT is not tested, as
        // ordinary rounding sets it.
        EXPECT_EQ(std::fetestexcept(FE_UNDERFLOW), 0);
        EXPECT_EQ(std::fetestexcept(FE_INVALID), 0);
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

// ---- The overflow exception as the host sees it ------------------------------

TEST(OverflowException, ReachesTheHostHandlerWithItsCodeAndResumes) {
    ResumingHandler handler;
    const double got = exp_guarded(710.0);
    const Observed seen = ResumingHandler::observed();
    EXPECT_EQ(seen.count, 1);
    // The literal fixes the number a host sees; the next check ties the named constant to it, so
    // changing the constant alone fails.
    EXPECT_EQ(seen.code, 0xC0000091u);
    EXPECT_EQ(seen.code, EXCEPTION_FLT_OVERFLOW_CODE);
    EXPECT_TRUE(seen.continuable);
    EXPECT_TRUE(seen.no_arguments);
    // Resumed, the computation goes on: 710 / ln 2 rounds to n = 1024 and
    // R * 2^1025 leaves the range.
    EXPECT_EQ(got, INF);
    // The raise itself carries any code through unchanged.
    ResumingHandler::reset();
    // Called directly, without exp_guarded, to show that the count comes from the raise itself.
    raise_platform_exception(EXCEPTION_FLT_OVERFLOW_CODE);
    EXPECT_EQ(ResumingHandler::observed().count, 1);
}

#if !defined(_WIN32)

// A thread that blocks SIGFPE still sees the exception (the raise unblocks
// it for the send), and its own mask comes back unchanged.
TEST(OverflowException, DeliveredEvenWhenTheThreadBlocksSigfpe) {
    ResumingHandler handler;
    sigset_t fpe;
    sigset_t saved;
    sigemptyset(&fpe);
    sigaddset(&fpe, SIGFPE);
    // An ASSERT, because with SIGFPE still unblocked the test would pass without showing anything.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &fpe, &saved), 0);
    const double got = exp_guarded(710.0);
    const Observed seen = ResumingHandler::observed();
    sigset_t after;
    // One call does two jobs: it restores the mask from before the test and stores in after the
    // mask that exp_guarded left behind. Had the raise left SIGFPE unblocked, it would be missing
    // from after.
    pthread_sigmask(SIG_SETMASK, &saved, &after);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.code, 0xC0000091u);
    EXPECT_EQ(got, INF);
    EXPECT_EQ(sigismember(&after, SIGFPE), 1);
}

TEST(OverflowException, RaisedOnTheCallingThread) {
    // Signal actions belong to the whole process, so the handler installed here serves the worker
    // thread too.
    ResumingHandler handler;
    long worker_id = 0;
    double got = 0.0;
    std::thread worker([&] {
        worker_id = static_cast<long>(syscall(SYS_gettid));
        got = exp_guarded(800.0);
    });
    // Joining comes before reading the results, so the worker's writes to got, worker_id and the
    // globals are finished and visible.
    worker.join();
    EXPECT_EQ(ResumingHandler::observed().count, 1);
    EXPECT_EQ(g_thread_id, worker_id);
    // Shows that the worker's id is not this thread's, so the match above cannot come from a
    // signal handled here.
    EXPECT_NE(g_thread_id, static_cast<long>(syscall(SYS_gettid)));
    EXPECT_EQ(got, INF);
}

// Without a handler the default disposition of SIGFPE ends the process: no
// caller sees a normal return (the child would exit with status 0).
TEST(OverflowExceptionDeathTest, DefaultDispositionEndsTheProcess) {
#if TIRSOLEK_SANITIZED
    GTEST_SKIP() << "death tests are not run under the sanitizers";
#else
    // In this style the child runs the test binary afresh instead of going on from a bare fork,
    // which matters as other tests here start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGFPE, SIG_DFL);
            volatile double r = exp_guarded(710.0);
            (void)r;
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
    // The same with SIGFPE blocked and x = +inf. A signal merely sent would stay pending, the
    // child would reach _Exit(0) and the check would fail, so the raise has to unblock it first.
    EXPECT_EXIT(
        {
            std::signal(SIGFPE, SIG_DFL);
            sigset_t fpe;
            sigemptyset(&fpe);
            sigaddset(&fpe, SIGFPE);
            pthread_sigmask(SIG_BLOCK, &fpe, nullptr);
            volatile double r = exp_guarded(INF);
            (void)r;
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
#endif
}

#endif  // !_WIN32

}  // namespace
