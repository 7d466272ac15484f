#include "text/numbers.h"

#include <charconv>
#include <cmath>

namespace text {

std::string shortest(double value) { return probability_text(value, DIGITS_SHORTEST); }

void append_probability(std::string& out, double value, int digits) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
        return;
    }
    char buffer[40];
    // 2^53: every whole number below it is a double.
    const double size = std::fabs(value);
    std::to_chars_result result;
    if (size < 9007199254740992.0 && value == std::floor(value)) {
        // A whole number, a count or a size: every digit.
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    } else if (digits == DIGITS_SHORTEST) {
        // Without a precision, to_chars writes the shortest text from which
        // from_chars recovers exactly this double.
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    } else if (size < 9007199254740992.0 && size >= std::pow(10.0, digits)) {
        // More integer digits than asked for: the whole number nearest, not
        // an exponent.
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    } else {
        // The general form rounded to that many significant digits.
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    }
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::string probability_text(double value, int digits) {
    std::string out;
    append_probability(out, value, digits);
    return out;
}

}  // namespace text
