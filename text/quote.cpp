/*
 * Turns arbitrary bytes into text for messages, JSON and shells. Each function walks its input by
 * byte position and hands bytes from 0x80 up to one shared UTF-8 decoder, whose result of 0 marks
 * a byte to be escaped, replaced or refused on its own. A valid sequence is stepped over whole, so
 * no character is split. The functions keep no state between calls.
 */
#include "text/quote.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "text/numbers.h"

namespace text {

namespace {

// The length of the UTF-8 sequence at text[i] (2 to 4), or 0 when the bytes
// there are not one; *code is its code point.
std::size_t utf8_sequence(std::string_view text, std::size_t i, unsigned* code) {
    // Leads C0 and C1 could only begin overlong forms, and those above F4 only values past 10FFFF,
    // so they are refused at once.
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    unsigned value = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2, value = lead & 0x1Fu, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3, value = lead & 0x0Fu, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4, value = lead & 0x07u, least = 0x10000;
    else return 0;
    // Checked before the loop reads the following bytes, so a sequence cut off at the end of the
    // text is not read past it.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0u) != 0x80u) return 0;
        // Each following byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        value = value << 6 | (c & 0x3Fu);
    }
    // Refuses what the lead byte alone cannot rule out: a value written longer than needed (E0 80
    // 80), one past the last code point, and the surrogates. The code is stored after this, so it
    // stays untouched when the result is 0.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return n;
}

// The list stays below 0x10000, so quoted_input's four hex digits and its buffer are enough for
// each entry.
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
    // The limit counts bytes of input, not of output, and is tested between characters. A
    // four-byte character starting at byte 59 is still written whole.
    for (; i < text.size() && i < SHOWN;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = 0;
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
    // Text left over means the loop stopped at the limit; input of exactly 60 bytes is closed
    // without the dots.
    out += i < text.size() ? "...' (" + std::to_string(text.size()) + " bytes)" : "'";
    return out;
}

std::string json_string(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // A UTF-8 sequence as it is; a byte that starts none (invalid
            // UTF-8, which JSON cannot carry) as U+FFFD, the replacement
            // character.
            unsigned code = 0;
            if (const std::size_t n = utf8_sequence(text, i, &code); n != 0) {
                out.append(text.substr(i, n));
                // One less than the length, because the loop's own ++i takes the last step.
                i += n - 1;
            } else {
                // Just one byte is replaced, and decoding resumes at the next, so a valid
                // character after a broken one survives.
                out += "\xEF\xBF\xBD";
            }
            continue;
        }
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

bool plain_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = 0;
        if (c >= 0x80) {
            const std::size_t n = utf8_sequence(text, i, &code);
            // U+0080 to U+009F are control characters too, although they arrive as valid two-byte
            // sequences.
            if (n == 0 || (code >= 0x80 && code < 0xA0)) return false;
            i += n;
            continue;
        }
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
        ++i;
    }
    return true;
}

// A first pass finds the mildest quoting that will do, and the word is then written in that form.
// "a b" becomes 'a b'; a zero-width space forces the $'...' form, as it could not be seen inside
// plain quotes.
std::string shell_word(std::string_view word) {
    if (word.empty()) return "''";
    bool plain = true, literal = true;  // no quotes needed; single quotes suffice
    for (std::size_t i = 0; i < word.size();) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        unsigned code = 0;
        if (c >= 0x80) {
            const std::size_t n = utf8_sequence(word, i, &code);
            if (n == 0 || invisible(code)) {
                literal = plain = false;
                ++i;
            } else {
                i += n;
            }
            continue;
        }
        if (c < 0x20 || c == 0x7F) literal = false;
        if (!(std::isalnum(c) || std::strchr("%+,-./:=@_", c))) plain = false;
        ++i;
    }
    if (plain) return std::string(word);
    if (literal) {
        std::string out = "'";
        // Single quotes allow no escape inside, so a quote closes the string, adds an escaped
        // quote and opens it again: it's becomes 'it'\''s'.
        for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "$'";
    for (std::size_t i = 0; i < word.size();) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        unsigned code = 0;
        const std::size_t n = c >= 0x80 ? utf8_sequence(word, i, &code) : 0;
        // An invisible character falls through and is escaped byte by byte. Its following bytes
        // start no sequence, so they end up there as well: U+200B becomes \xE2\x80\x8B.
        if (n != 0 && !invisible(code)) {
            out.append(word.substr(i, n));
            i += n;
            continue;
        }
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        ++i;
    }
    return out + "'";
}

std::string shell_command(std::vector<std::string> const& words) {
    std::string out;
    // Since shell_word writes '' for an empty word, out is empty before the first word alone, and
    // an empty argument keeps its place.
    for (std::string const& w : words) out += (out.empty() ? "" : " ") + shell_word(w);
    return out;
}

// The test comes first because shortest would write "nan" or "inf", which no JSON parser has to
// accept.
std::string json_number(double value) { return std::isfinite(value) ? shortest(value) : "null"; }

}  // namespace text
