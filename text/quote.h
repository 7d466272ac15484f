// Text quoted for a reader: input quoted in a message, and JSON's string and
// number literals.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Input text as a message quotes it: in single quotes, with every character
// a reader could not see or tell apart written as an escape: control
// characters and bytes that are not UTF-8 as \xNN, a backslash as \\, and
// the invisible or blank-looking code points (byte-order mark, zero-width
// spaces and joiners, no-break space, line and paragraph separators) as
// \u{FEFF}. Past 60 bytes the text is cut, and its length given:
// '123456...' (70000 bytes).
std::string quoted_input(std::string_view text);

// A JSON string literal, with the escapes JSON requires; each byte that is
// not part of a UTF-8 sequence becomes U+FFFD, so the literal is valid
// UTF-8 whatever the text held.
std::string json_string(std::string_view text);
// A JSON number; null for a non-finite value (JSON has no such numbers).
std::string json_number(double value);

}  // namespace text
