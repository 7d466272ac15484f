// Reading and writing the fields of an IEEE-754 binary64 value: sign bit 63,
// biased exponent in bits 52-62 (bias 1023), 52 fraction bits. Every kernel
// that works on a double's pattern goes through these, so the layout is
// written down once. The words follow fdlibm's convention: the high word
// (sign, exponent and the top 20 fraction bits) signed, the low word unsigned.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace binary64 {

inline constexpr int FRACTION_BITS = 52;
inline constexpr std::uint64_t EXPONENT_MASK = 0x7FF0000000000000ull;
inline constexpr std::uint64_t SIGN_AND_FRACTION_MASK = 0x800FFFFFFFFFFFFFull;
// The exponent field of infinities and NaNs.
inline constexpr int EXPONENT_ALL_ONES = 0x7FF;

constexpr std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
constexpr double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

// The biased exponent field, 0 (zero, subnormal) to 2047 (infinity, NaN).
constexpr int exponent_field(double x) { return static_cast<int>((bits(x) & EXPONENT_MASK) >> FRACTION_BITS); }

constexpr std::int32_t high_word(double x) { return static_cast<std::int32_t>(bits(x) >> 32); }
constexpr std::uint32_t low_word(double x) { return static_cast<std::uint32_t>(bits(x)); }

constexpr double from_words(std::int32_t high, std::uint32_t low) {
    return from_bits((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low);
}

constexpr double with_high_word(double x, std::int32_t high) { return from_words(high, low_word(x)); }
constexpr double with_low_word_cleared(double x) { return from_words(high_word(x), 0u); }

// std::floor(x) for x >= 0 (-0.0 included), bit for bit, in a few SSE2
// instructions where std::floor needs a longer sequence without SSE4.1's
// rounding instruction: below 2^52 the truncation toward zero, which
// cvttsd2si does in every rounding mode, is the floor and converts back
// exactly; the sign is copied so that -0.0 stays -0.0. From 2^52 up every
// double is whole, and infinities and NaN come back as they are, as from
// std::floor. Not for negative x.
inline double floor_of_nonnegative(double x) {
    if (!(x < 0x1p52)) return x;
    return std::copysign(static_cast<double>(static_cast<std::int64_t>(x)), x);
}

}  // namespace binary64
