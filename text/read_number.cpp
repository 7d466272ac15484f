#include "text/read_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "text/numbers.h"
#include "text/quote.h"

namespace text {

namespace {

std::string_view trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// Its digits as a whole number m < 10^15 < 2^53 and the power of ten 10^k
// (k <= 15) are both exact doubles, so the one rounding of m / 10^k gives
// the correctly rounded value, the double from_chars gives too.
bool plain_decimal(std::string_view t, double* value) {
    static constexpr double POWERS_OF_TEN[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    std::uint64_t m = 0;
    int digits = 0, fraction = -1;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 15) return false;
            m = m * 10 + static_cast<unsigned>(c - '0');
            if (fraction >= 0) ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    const double v = static_cast<double>(m) / POWERS_OF_TEN[fraction > 0 ? fraction : 0];
    *value = negative ? -v : v;
    return true;
}

NumberText parse_number(std::string_view text, double missing) {
    NumberText out;
    const std::string_view t = trim(text);
    if (t.empty()) {
        out.error = "an empty text is not a number";
        return out;
    }
    if (t == ".") {
        out.ok = true;
        out.value = missing;
        return out;
    }
    if (plain_decimal(t, &out.value)) {
        out.ok = true;
        return out;
    }
    // from_chars takes no leading '+'; allow one in front of a digit or point.
    std::string_view digits = t;
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (end != digits.data() + digits.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        out.error = quoted_input(t) + " is not a number";
        return out;
    }
    if (ec == std::errc::result_out_of_range) {
        // A decimal too large for a double is refused; one too small for
        // the smallest subnormal is its nearest double, as strtod rounds it
        // (1e-400 is 0, -1e-400 is -0).
        const std::string copy(digits);
        value = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(value)) {
            out.error = quoted_input(t) + " is outside the range of a double";
            return out;
        }
    }
    out.ok = true;
    out.value = value;
    return out;
}

std::optional<long long> parse_whole(std::string_view text, long long low, long long high) {
    const std::string_view t = trim(text);
    long long value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace text
