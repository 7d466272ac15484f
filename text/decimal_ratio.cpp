/*
 * Splits doubles into a numerator and a power-of-ten denominator, in one case rounding up to a
 * step from a given list and in the other keeping the value's own shortest decimal. The functions
 * share no state.
 */
#include "text/decimal_ratio.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace text {

int decimal_exponent(double x) { return static_cast<int>(std::floor(std::log10(x))); }

// For 0.03 and mantissas 100, 200, 500: e is -2 and the denominator 10000, so 0.01 and 0.02 fall
// short and 500 / 10000 = 0.05 is returned.
DecimalRatio nice_ceiling(double x, std::span<double const> hundredths) {
    if (!(x > 0) || !std::isfinite(x)) return {1, 1};
    // x in [1, 10) times 10^e: the power of ten goes into the numerator
    // (e >= 0) or the denominator (e < 0), with the mantissa's hundredths.
    const int e = decimal_exponent(x);
    double power = 1;
    for (int i = 0; i < std::abs(e); ++i) power *= 10;
    const double scale = e >= 0 ? power : 1, denominator = e >= 0 ? 100 : 100 * power;
    // The tolerance absorbs rounding in x: 0.1 + 0.2, slightly above 0.3, still gets 0.3 from
    // mantissa 300.
    for (double m : hundredths)
        if (m * scale / denominator >= x * (1 - 1e-12)) return {m * scale, denominator};
    return {1000 * scale, denominator};
}

DecimalRatio decimal_ratio(double x) {
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific).ptr;
    const std::string text(buffer, end);  // d.ddde[+-]xx
    const auto e_at = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e_at))
        if (c != '.') digits += c;
    // Dropping the point shifts the exponent by the digits after it: 0.25 is "2.5e-01", so digits
    // "25" and -1 - 1 = -2 give 25 / 100.
    const int exponent = std::atoi(text.c_str() + e_at + 1) - static_cast<int>(digits.size() - 1);
    double numerator = std::atof(digits.c_str());
    double denominator = 1;
    for (int i = 0; i < exponent; ++i) numerator *= 10;
    for (int i = 0; i < -exponent; ++i) denominator *= 10;
    // Past 2^53 whole numbers are no longer all exact, and 10^22 is the largest power of ten a
    // double holds exactly.
    if (numerator > 9007199254740992.0 || exponent < -22) return {x, 1};
    return {numerator, denominator};
}

}  // namespace text
