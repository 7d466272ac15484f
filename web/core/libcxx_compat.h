// What the C++ library of Debian's emscripten (3.1.6, libc++ 13) lacks and
// the core's sources use: std::bit_cast, and std::to_chars / std::from_chars
// for double. Included ahead of every source of the wasm build (-include),
// never by a source itself.
//
// The conversions give the text the C++17 functions define, as the native
// builds' libraries write and read it:
//   to_chars(v)               the shortest text that reads back as v, in
//                             fixed or scientific style by the rule of the
//                             libraries' shortest-round-trip code (fixed for
//                             decimal exponents in a short band, and a whole
//                             number written exactly);
//   to_chars(v, fixed)        the same digits in fixed style;
//   to_chars(v, scientific)   the same digits in scientific style;
//   to_chars(v, fmt, digits)  printf's %.*g, %.*f or %.*e;
//   from_chars(text, v)       a decimal in general format, no '+', no
//                             blanks, no hexadecimal; inf, infinity, nan.
// The shortest digits come from printf's %.*e at 1, 2, ... 17 significant
// digits, the first that strtod reads back as v: musl's printf and strtod
// are exact, so that is the closest shortest decimal, the one the native
// libraries' Ryu code picks. web/tests/charconv_compat_test.cpp checks
// every form against the native library on many random doubles.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(From const& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast between types of different sizes");
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

namespace charconv_compat {

// The shortest decimal that reads back as v (finite, > 0): its digits
// (no trailing zeros) and the decimal exponent of the first digit.
struct Digits {
    char digits[24];
    int count;
    int exponent;
};

// Whether the decimal m * 10^e reads back as v; *read gets what it reads as.
inline bool reads_back(unsigned long long m, int e, double v, double* read) {
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", m, e);
    *read = std::strtod(text, nullptr);
    return *read == v;
}

inline Digits shortest_digits(double v) {
    unsigned long long m = 0;
    int e = 0;
    for (int precision = 0; precision < 17; ++precision) {
        // The p-digit decimal nearest to v; where v's neighbours are not
        // equally far (v a power of two), the next one up or down may read
        // back where the nearest does not.
        char text[40];
        std::snprintf(text, sizeof text, "%.*e", precision, v);
        m = 0;
        char const* p = text;
        for (; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') m = m * 10 + static_cast<unsigned>(*p - '0');
        e = std::atoi(p + 1) - precision;
        double read = 0;
        if (reads_back(m, e, v, &read)) break;
        const unsigned long long other = read < v ? m + 1 : m - 1;
        if (precision < 16 && other > 0 && reads_back(other, e, v, &read)) {
            m = other;
            break;
        }
    }
    while (m % 10 == 0 && m > 0) {
        m /= 10;
        ++e;
    }
    Digits d{};
    char text[24];
    d.count = std::snprintf(text, sizeof text, "%llu", m);
    std::memcpy(d.digits, text, static_cast<std::size_t>(d.count));
    d.exponent = e + d.count - 1;
    return d;
}

// Writes text to [first, last) or fails with value_too_large.
inline std::to_chars_result put(char* first, char* last, char const* text, std::size_t size) {
    if (static_cast<std::size_t>(last - first) < size) return {last, std::errc::value_too_large};
    std::memcpy(first, text, size);
    return {first + size, std::errc()};
}

inline std::to_chars_result put_printf(char* first, char* last, char const* format, int precision, double v) {
    char text[400];
    const int size = std::snprintf(text, sizeof text, format, precision, v);
    return put(first, last, text, static_cast<std::size_t>(size));
}

// The digits in fixed style: a whole number exactly (printf's %.0f), as the
// libraries do where the shortest digits padded with zeros would not be the
// value itself.
inline std::to_chars_result fixed_of(char* first, char* last, bool negative, Digits const& d, double v) {
    if (d.exponent - (d.count - 1) >= 0) return put_printf(first, last, "%.*f", 0, negative ? -v : v);
    char text[400];
    std::size_t n = 0;
    if (negative) text[n++] = '-';
    if (d.exponent < 0) {
        text[n++] = '0';
        text[n++] = '.';
        for (int i = -1; i > d.exponent; --i) text[n++] = '0';
        for (int i = 0; i < d.count; ++i) text[n++] = d.digits[i];
    } else {
        for (int i = 0; i < d.count; ++i) {
            text[n++] = d.digits[i];
            if (i == d.exponent) text[n++] = '.';
        }
    }
    return put(first, last, text, n);
}

inline std::to_chars_result scientific_of(char* first, char* last, bool negative, Digits const& d) {
    char text[48];
    std::size_t n = 0;
    if (negative) text[n++] = '-';
    text[n++] = d.digits[0];
    if (d.count > 1) {
        text[n++] = '.';
        for (int i = 1; i < d.count; ++i) text[n++] = d.digits[i];
    }
    n += static_cast<std::size_t>(std::snprintf(text + n, sizeof text - n, "e%c%02d", d.exponent < 0 ? '-' : '+',
                                                d.exponent < 0 ? -d.exponent : d.exponent));
    return put(first, last, text, n);
}

// Zero, infinities and NaNs, as the libraries write them; false for the rest.
inline bool special(char* first, char* last, double v, bool scientific, std::to_chars_result* out) {
    char const* text = nullptr;
    if (std::isnan(v)) text = std::signbit(v) ? "-nan" : "nan";
    else if (std::isinf(v)) text = v < 0 ? "-inf" : "inf";
    else if (v == 0) text = std::signbit(v) ? (scientific ? "-0e+00" : "-0") : (scientific ? "0e+00" : "0");
    if (!text) return false;
    *out = put(first, last, text, std::strlen(text));
    return true;
}

inline std::to_chars_result to_chars_shortest(char* first, char* last, double v, std::chars_format format, bool plain) {
    std::to_chars_result out{first, std::errc()};
    if (special(first, last, v, !plain && format == std::chars_format::scientific, &out)) return out;
    const bool negative = v < 0;
    const Digits d = shortest_digits(negative ? -v : v);
    if (plain) {
        // Fixed where it is not longer than scientific: the band of decimal
        // exponents (of the last digit) the libraries' shortest code uses.
        const int last_exponent = d.exponent - (d.count - 1);
        const int lower = d.count == 1 ? -3 : -(d.count + 3);
        const int upper = d.count == 1 ? 4 : 5;
        format = lower <= last_exponent && last_exponent <= upper ? std::chars_format::fixed : std::chars_format::scientific;
    }
    if (format == std::chars_format::fixed) return fixed_of(first, last, negative, d, negative ? -v : v);
    return scientific_of(first, last, negative, d);
}

inline std::to_chars_result to_chars_precision(char* first, char* last, double v, std::chars_format format, int precision) {
    if (precision < 0) precision = 6;
    char const* conversion = format == std::chars_format::fixed ? "%.*f" : format == std::chars_format::scientific ? "%.*e" : "%.*g";
    if (!std::isfinite(v)) {
        std::to_chars_result out{first, std::errc()};
        special(first, last, v, false, &out);
        return out;
    }
    return put_printf(first, last, conversion, precision, v);
}

inline bool letters_at(char const* p, char const* last, char const* word) {
    for (; *word; ++word, ++p)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}

inline std::from_chars_result from_chars_general(char const* first, char const* last, double& value) {
    char const* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    if (letters_at(p, last, "inf")) {
        p += letters_at(p, last, "infinity") ? 8 : 3;
        value = negative ? -HUGE_VAL : HUGE_VAL;
        return {p, std::errc()};
    }
    if (letters_at(p, last, "nan")) {
        p += 3;
        if (p != last && *p == '(') {
            char const* q = p + 1;
            while (q != last && ((*q >= '0' && *q <= '9') || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        value = negative ? -std::nan("") : std::nan("");
        return {p, std::errc()};
    }
    char const* start = p;
    bool nonzero = false;
    int digits = 0;
    for (; p != last && *p >= '0' && *p <= '9'; ++p, ++digits) nonzero |= *p != '0';
    if (p != last && *p == '.')
        for (++p; p != last && *p >= '0' && *p <= '9'; ++p, ++digits) nonzero |= *p != '0';
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (p != last && (*p | 0x20) == 'e') {
        char const* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && *q >= '0' && *q <= '9') {
            while (q != last && *q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    // strtod reads the copy of exactly the number's text (no locale, no
    // blanks or sign before it: those were refused above).
    char text[512];
    const std::size_t size = static_cast<std::size_t>(p - start);
    if (size >= sizeof text) {
        // More digits than any double needs: strtod reads the whole text.
        char* copy = static_cast<char*>(std::malloc(size + 1));
        if (!copy) return {first, std::errc::not_enough_memory};
        std::memcpy(copy, start, size);
        copy[size] = '\0';
        const double v = std::strtod(copy, nullptr);
        std::free(copy);
        if (std::isinf(v) || (v == 0 && nonzero)) return {p, std::errc::result_out_of_range};
        value = negative ? -v : v;
        return {p, std::errc()};
    }
    std::memcpy(text, start, size);
    text[size] = '\0';
    const double v = std::strtod(text, nullptr);
    if (std::isinf(v) || (v == 0 && nonzero)) return {p, std::errc::result_out_of_range};
    value = negative ? -v : v;
    return {p, std::errc()};
}

}  // namespace charconv_compat

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
inline to_chars_result to_chars(char* first, char* last, double value) {
    return charconv_compat::to_chars_shortest(first, last, value, chars_format::general, true);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    return charconv_compat::to_chars_shortest(first, last, value, format, format == chars_format::general);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    return charconv_compat::to_chars_precision(first, last, value, format, precision);
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 20000
namespace std {
inline from_chars_result from_chars(char const* first, char const* last, double& value,
                                    chars_format format = chars_format::general) {
    (void)format;
    return charconv_compat::from_chars_general(first, last, value);
}
}  // namespace std
#endif
