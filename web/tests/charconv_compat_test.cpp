// The wasm build's std::to_chars / std::from_chars for double
// (web/core/libcxx_compat.h) against the native C++ library's, on seeded
// random doubles of every kind: random bit patterns, short decimals, whole
// numbers, powers of ten and their neighbours. Prints "N passed, N failed".
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "web/core/libcxx_compat.h"

namespace {

// Every random value in a run comes from this one counter, and its start is fixed, so the same
// build run again with the same count sees the same doubles and a failure can be repeated. An
// extra call to next() anywhere shifts all later samples.
std::uint64_t state = 0x9E3779B97F4A7C15ull;
std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Expects kind to be zero or more. main passes its loop index, so the six kinds take turns; kind 0
// can also give NaN, an infinity or a subnormal.
double sample(int kind) {
    switch (kind % 6) {
    case 0: return std::bit_cast<double>(next());
    case 1: return static_cast<double>(next() % 100000) / std::pow(10.0, static_cast<double>(next() % 12));
    // The shift by 11 leaves 53 bits, which a double holds exactly. Scaling by 2^0 down to 2^-59
    // and flooring gives whole numbers of many lengths, including 0.
    case 2: return std::floor(std::ldexp(static_cast<double>(next() >> 11), -static_cast<int>(next() % 60)));
    // The cast to int comes before the subtraction because an unsigned result would wrap; the
    // exponent runs from -30 to 29.
    case 3: return std::pow(10.0, static_cast<double>(static_cast<int>(next() % 60) - 30));
    case 4: return std::nextafter(std::pow(10.0, static_cast<double>(static_cast<int>(next() % 40) - 20)), (next() & 1) ? 1e300 : 0.0);
    // Exponents run from -1074, the smallest subnormal, to 925.
    default: return std::ldexp(1.0, static_cast<int>(next() % 2000) - 1074) * ((next() & 1) ? -1 : 1);
    }
}

using Writer = std::to_chars_result (*)(char*, char*, double);
// to_chars writes no terminating zero, so the length comes from r.ptr. Any failure becomes the
// same text, so two failures agree whatever their codes.
std::string text_of(std::to_chars_result r, char const* buffer) {
    return r.ec == std::errc() ? std::string(buffer, static_cast<std::size_t>(r.ptr - buffer)) : "<error>";
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 300000;
    long passed = 0, failed = 0;
    auto check = [&](char const* what, double v, std::string const& ours, std::string const& theirs) {
        if (ours == theirs) {
            ++passed;
            return;
        }
        // Failures past the twentieth are still counted but not printed.
        if (++failed <= 20)
            std::printf("%s of %a: ours '%s', the library's '%s'\n", what, v, ours.c_str(), theirs.c_str());
    };
    for (long i = 0; i < count; ++i) {
        const double v = sample(static_cast<int>(i));
        char a[512], b[512];
        // The last argument is true only here, where the library call names no format.
        check("to_chars", v, text_of(charconv_compat::to_chars_shortest(a, a + sizeof a, v, std::chars_format::general, true), a),
              text_of(std::to_chars(b, b + sizeof b, v), b));
        // Below 1e300 the fixed form has at most 300 digits before the point, which fits the 512
        // bytes.
        if (std::isfinite(v) && std::fabs(v) < 1e300) {
            check("to_chars fixed", v, text_of(charconv_compat::to_chars_shortest(a, a + sizeof a, v, std::chars_format::fixed, false), a),
                  text_of(std::to_chars(b, b + sizeof b, v, std::chars_format::fixed), b));
        }
        check("to_chars scientific", v,
              text_of(charconv_compat::to_chars_shortest(a, a + sizeof a, v, std::chars_format::scientific, false), a),
              text_of(std::to_chars(b, b + sizeof b, v, std::chars_format::scientific), b));
        const int digits = 1 + static_cast<int>(next() % 17);
        check("to_chars general precision", v,
              text_of(charconv_compat::to_chars_precision(a, a + sizeof a, v, std::chars_format::general, digits), a),
              text_of(std::to_chars(b, b + sizeof b, v, std::chars_format::general, digits), b));
        // Reading back: the shortest text, and it with a tail.
        const std::string shortest = text_of(std::to_chars(b, b + sizeof b, v), b) + (i % 3 == 0 ? "x" : "");
        double ours = 0, theirs = 0;
        const auto o = charconv_compat::from_chars_general(shortest.data(), shortest.data() + shortest.size(), ours);
        const auto t = std::from_chars(shortest.data(), shortest.data() + shortest.size(), theirs);
        char how_o[64], how_t[64];
        // Compares error code, characters consumed and exact bits, so 0 and -0 differ. For "1.5x"
        // the text is "0 3 3ff8000000000000".
        std::snprintf(how_o, sizeof how_o, "%d %td %016" PRIx64, static_cast<int>(o.ec), o.ptr - shortest.data(), std::bit_cast<std::uint64_t>(ours));
        std::snprintf(how_t, sizeof how_t, "%d %td %016" PRIx64, static_cast<int>(t.ec), t.ptr - shortest.data(), std::bit_cast<std::uint64_t>(theirs));
        // A NaN's sign and payload need not survive the text, so the 16 hex digits at the end are
        // replaced on both sides.
        if (std::isnan(v)) std::strcpy(how_o + std::strlen(how_o) - 16, "nan"), std::strcpy(how_t + std::strlen(how_t) - 16, "nan");
        check("from_chars", v, how_o, how_t);
    }
    // Texts that are not numbers, or only partly, and out-of-range ones.
    for (char const* s : {"", "-", "+1", " 1", "0x10", ".", "-.", "e5", "1e", "1e+", "1.5e-3x", "inf", "-Infinity", "nan(abc)",
                          "nan(", "1e400", "-1e400", "1e-400", "0e-400", "0.000", "1.", ".5", "00012", "4.9406564584124654e-324",
                          "2.4703282292062328e-324", "2.4703282292062327e-324"}) {
        // Starting from -7 shows whether a failed parse left its output untouched.
        double ours = -7, theirs = -7;
        const auto o = charconv_compat::from_chars_general(s, s + std::strlen(s), ours);
        const auto t = std::from_chars(s, s + std::strlen(s), theirs);
        char how_o[64], how_t[64];
        std::snprintf(how_o, sizeof how_o, "%d %td %a", static_cast<int>(o.ec), o.ptr - s, ours);
        std::snprintf(how_t, sizeof how_t, "%d %td %a", static_cast<int>(t.ec), t.ptr - s, theirs);
        // The text itself is the label here; the 0 only fills the message.
        check(s, 0, how_o, how_t);
    }
    std::printf("%ld passed, %ld failed\n", passed, failed);
    return failed ? 1 : 0;
}
