// Shared by the libFuzzer targets: turning the fuzzer's bytes into doubles
// from the whole range, a resuming SIGFPE handler for the kernels that raise
// platform exceptions, a clock on every call, and the report of a finding.
//
// Input format (read front to back; a short input reads as zero bytes, so
// every byte string is a valid input): each double is one kind byte followed
// by the bytes that kind needs. Kind 0 is the raw little-endian bit pattern,
// which the seed corpus uses (tools/make_fuzz_corpus.py); the other kinds
// steer the fuzzer towards the values where numeric code breaks: the special
// values, whole numbers next to 2^31, 2^32 and 2^53, tiny and huge
// magnitudes, and values close to an earlier argument (plans whose counts
// must relate to each other).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fuzz {

// ---- Reading the input ------------------------------------------------------

struct ByteReader {
    std::uint8_t const* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t u8() { return at < size ? data[at++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | (static_cast<std::uint32_t>(u16()) << 16); }
    std::uint64_t u64() { return static_cast<std::uint64_t>(u32()) | (static_cast<std::uint64_t>(u32()) << 32); }
    std::int8_t s8() { return static_cast<std::int8_t>(u8()); }
};

inline double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }
inline std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

inline constexpr std::uint64_t MISSING_VALUE_BITS = 0xFFFFD10000000000ull;

// Values where numeric code tends to break.
inline double special_value(std::uint8_t i) {
    static const double table[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 3.0,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        from_bits(0x7FF8000000000000ull),  // quiet NaN
        from_bits(0xFFF8000000000000ull),  // negative quiet NaN
        from_bits(0x7FF0000000000001ull),  // signalling NaN
        from_bits(0x7FF4000000000123ull),  // NaN with payload
        from_bits(MISSING_VALUE_BITS),
        DBL_MIN, -DBL_MIN, 2.225073858507202e-308,  // log_gamma's lower limit
        std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
        from_bits(0x000FFFFFFFFFFFFFull),  // largest subnormal
        DBL_MAX, -DBL_MAX, 1e300, 1e-300,
        2147483646.0, 2147483647.0, 2147483647.5, 2147483648.0, 2147483649.0,
        4294967294.0, 4294967295.0, 4294967296.0, 3e9,
        9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 0x1p63, 0x1p64, 0x1p1023,
        0.9999999999999999, 1.0000000000000002, 1.0000001, 0.1, 0.05, 0.02, 0.45, 0.3,
        1e-20, 2.710505e-20, 2.7e-20, 0.03125, 0.03125000000000001,
        15.0, 14.999999999999998, 14.5, 15.5, 1.5, 1e6, 5000.0, 5001.0, 100.0, 101.0,
        709.78271289339, 709.782712893384, 709.7827128933841, -708.3964185, -708.3964186,
        37.5, -37.5, -37.7, 38.0, 1003.7843389117924, 1e15,
    };
    return table[i % (sizeof table / sizeof table[0])];
}

// One double, drawn by its kind byte. previous[0..count) are the arguments
// already drawn, for the kinds that build on them.
inline double draw_double(ByteReader& in, double const* previous, int count, int depth = 0) {
    const std::uint8_t kind = in.u8() % 16;
    auto earlier = [&]() { return count > 0 ? previous[in.u8() % count] : 0.0; };
    switch (kind) {
    case 0: return from_bits(in.u64());
    case 1: return special_value(in.u8());
    case 2: return static_cast<double>(in.u8());
    case 3: return static_cast<double>(in.u8()) + in.u8() / 256.0;
    case 4: return 2147483647.0 + in.s8();
    case 5: return 4294967295.0 + in.s8();
    case 6: return 9007199254740992.0 + 2.0 * in.s8();
    case 7: return static_cast<double>(in.u16()) * 65536.0 + in.u16();  // whole, below 2^32
    case 8: return static_cast<double>(in.u64() >> 11) * 0x1p-53;       // [0, 1)
    case 9: {  // tiny positive, down to the subnormals
        const int e = in.u8() % 1075;
        return std::ldexp(1.0 + static_cast<double>(in.u32()) * 0x1p-32, -e);
    }
    case 10: {  // huge positive
        const int e = in.u8() % 1024;
        return std::ldexp(1.0 + static_cast<double>(in.u32()) * 0x1p-32, e);
    }
    case 11: return earlier() + in.s8();
    case 12: {
        static const double factors[] = {0.5, 0.25, 0.125, 2.0, 4.0, 0.1, 0.01, 0.9, 1.0 / 3.0, 10.0};
        const double base = earlier();
        return std::floor(base * factors[in.u8() % 10]) + in.s8();
    }
    case 13:
        return depth < 2 ? -draw_double(in, previous, count, depth + 1) : -1.0;
    case 14: return static_cast<double>(in.u16());
    default: return static_cast<double>(in.u8()) * (1.0 + in.u8() / 256.0) * 1e3;
    }
}

// ---- Platform exceptions ------------------------------------------------------

// The exceptions raised since the last reset. The fuzzers run one input at a
// time on one thread, so plain globals do.
inline volatile sig_atomic_t g_raised_count = 0;
inline volatile std::uint32_t g_raised_code = 0;

inline void reset_raised() {
    g_raised_count = 0;
    g_raised_code = 0;
}

// The module raises its exceptions as SIGFPE queued to the calling thread
// with the code in si_value; a host's handler resumes the raising call by
// returning. A SIGFPE from the processor itself (integer division by zero)
// cannot be resumed and is a finding of its own.
inline void on_sigfpe(int, siginfo_t* info, void*) {
    if (info->si_code != SI_QUEUE) {
        static const char message[] = "FINDING: hardware SIGFPE (not a raised platform exception)\n";
        (void)!write(2, message, sizeof message - 1);
        std::abort();
    }
    g_raised_code = static_cast<std::uint32_t>(info->si_value.sival_int);
    g_raised_count = g_raised_count + 1;
}

// Installed on the first input: libFuzzer sets its own SIGFPE handler after
// LLVMFuzzerInitialize, and this one must replace it.
inline void install_resuming_fpe_handler() {
    static const bool installed = [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = on_sigfpe;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGFPE, &action, nullptr) == 0;
    }();
    (void)installed;
}

inline constexpr std::uint32_t EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
inline constexpr std::uint32_t EXCEPTION_POW_DOMAIN = 0xE0000001u;

// ---- Time bound --------------------------------------------------------------

// No single call may take longer than this; a call that does is reported as
// a hang. The bound holds in the instrumented build (address and undefined-
// behaviour sanitizers plus coverage instrumentation, several times slower
// than the release build). TIRSOLEK_FUZZ_CALL_BOUND_MS overrides it.
inline double call_bound_seconds() {
    static const double bound = [] {
        char const* text = std::getenv("TIRSOLEK_FUZZ_CALL_BOUND_MS");
        const double ms = text ? std::atof(text) : 0.0;
        return ms > 0.0 ? ms / 1000.0 : 1.0;
    }();
    return bound;
}

struct Clock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// ---- Reporting ---------------------------------------------------------------

// What the target was called with, printed with every finding.
struct Inputs {
    char const* routine;
    double values[8];
    int count;
};

inline void print_inputs(Inputs const& in) {
    std::fprintf(stderr, "  %s(", in.routine);
    for (int i = 0; i < in.count; ++i) std::fprintf(stderr, "%s%.17g", i ? ", " : "", in.values[i]);
    std::fprintf(stderr, ")\n  bits:");
    for (int i = 0; i < in.count; ++i)
        std::fprintf(stderr, " 0x%016llx", static_cast<unsigned long long>(bits_of(in.values[i])));
    std::fprintf(stderr, "\n");
}

[[noreturn]] inline void finding(Inputs const& in, char const* format, ...) {
    std::fprintf(stderr, "\nFINDING: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    print_inputs(in);
    std::fflush(stderr);
    std::abort();
}

// A call must end within the bound.
inline void check_time(Inputs const& in, Clock const& clock) {
    const double s = clock.seconds();
    if (s > call_bound_seconds()) finding(in, "call took %.3f s (bound %.3f s)", s, call_bound_seconds());
}

inline bool same_bits(double a, double b) { return bits_of(a) == bits_of(b); }
inline bool is_missing(double x) { return bits_of(x) == MISSING_VALUE_BITS; }
inline bool is_finite(double x) { return (bits_of(x) & 0x7FF0000000000000ull) != 0x7FF0000000000000ull; }

// |got - want| within abs + rel |want|.
inline bool close(double got, double want, double abs, double rel) {
    return std::fabs(got - want) <= abs + rel * std::fabs(want);
}

}  // namespace fuzz
