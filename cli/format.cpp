/*
 * Turns values and raw text into the forms the tool prints, each function building a new string
 * from its arguments with no state kept between calls. Numbers go through shortest, which
 * json_number calls once it has ruled out non-finite values. Text is handled byte by byte, except
 * in quoted_input, which decodes UTF-8 with utf8_sequence so that invisible can test whole
 * characters. aligned_table needs two passes over its rows, one for the widths and one for the
 * text.
 */
#include "cli/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cli {

std::string shortest(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The error code of to_chars goes untested because the buffer cannot run out: the longest
    // shortest form has 24 characters (-2.2250738585072014e-308), and a whole number here has at
    // most 17.
    char buffer[32];
    // Without a format or precision, to_chars writes the shortest text from
    // which from_chars recovers exactly this double. A whole number (a count,
    // a lot size) below 2^53 is written out in full: 100000, not 1e+05.
    const bool whole = std::fabs(value) < 9007199254740992.0 && value == std::floor(value);
    const auto result = whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string csv_field(std::string_view text) {
    // An empty field stays unquoted, and the test for it must come before front() and back(),
    // which are undefined on an empty view.
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

namespace {

// The length of the UTF-8 sequence at text[i] (2 to 4), or 0 when the bytes
// there are not one; *code is its code point.
std::size_t utf8_sequence(std::string_view text, std::size_t i, unsigned* code) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    unsigned value = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2, value = lead & 0x1Fu, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3, value = lead & 0x0Fu, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4, value = lead & 0x07u, least = 0x10000;
    else return 0;
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0u) != 0x80u) return 0;
        // E2 80 8B gives 2, then 0x80, then 0x200B, which invisible picks out.
        value = value << 6 | (c & 0x3Fu);
    }
    // Refuses overlong forms and surrogates: E0 80 80 decodes to 0, below the least 0x800, and ED
    // A0 80 to 0xD800.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return n;
}

bool invisible(unsigned code) {
    return code == 0xFEFF || code == 0x00A0 || code == 0x00AD || (code >= 0x200B && code <= 0x200F) ||
           code == 0x2028 || code == 0x2029 || code == 0x2060 || code == 0x202F || (code >= 0x202A && code <= 0x202E);
}

}  // namespace

std::string quoted_input(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    constexpr std::size_t SHOWN = 60;
    std::string out = "'";
    std::size_t i = 0;
    // The limit is tested at the start of a character, so one that begins at byte 59 is still
    // shown whole, not cut in the middle.
    for (; i < text.size() && i < SHOWN;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = 0;
        // Doubling keeps a typed \x0A apart from the escape of a real line feed.
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = c >= 0x80 ? utf8_sequence(text, i, &code) : 0; n != 0) {
            if (invisible(code)) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "\\u{%04X}", code);
                out += buffer;
            } else {
                out.append(text.substr(i, n));
            }
            i += n;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        }
    }
    out += i < text.size() ? "...' (" + std::to_string(text.size()) + " bytes)" : "'";
    return out;
}

std::string json_string(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    // Unsigned, because a signed char would make UTF-8 bytes negative and send them into the
    // branch below 0x20.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

std::string json_number(double value) { return std::isfinite(value) ? shortest(value) : "null"; }

std::string aligned_table(std::vector<std::vector<std::string>> const& rows) {
    std::vector<std::size_t> width;
    for (auto const& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (width.size() <= c) width.push_back(0);
            if (row[c].size() > width[c]) width[c] = row[c].size();
        }
    std::string out;
    for (auto const& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out += "  ";
            // The first pass made width[c] the largest size in the column, so this unsigned
            // subtraction cannot wrap below zero.
            out.append(width[c] - row[c].size(), ' ');
            out += row[c];
        }
        out += '\n';
    }
    return out;
}

}  // namespace cli
