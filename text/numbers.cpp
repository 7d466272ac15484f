#include "text/numbers.h"

#include <charconv>
#include <cmath>

namespace text {

std::string shortest(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[32];
    // Without a format or precision, to_chars writes the shortest text from
    // which from_chars recovers exactly this double. A whole number (a count,
    // a lot size) below 2^53 is written out in full: 100000, not 1e+05.
    const bool whole = std::fabs(value) < 9007199254740992.0 && value == std::floor(value);
    const auto result = whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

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
    // Without a precision, to_chars writes the shortest text from which
    // from_chars recovers exactly this double; with one, the general form
    // rounded to that many significant digits.
    const auto result = digits == DIGITS_SHORTEST
                            ? std::to_chars(buffer, buffer + sizeof buffer, value)
                            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::string probability_text(double value, int digits) {
    std::string out;
    append_probability(out, value, digits);
    return out;
}

}  // namespace text
