// Text quoted for a reader: input quoted in a message, and JSON's string and
// number literals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

// Input text as a message quotes it: in single quotes, with every character
// a reader could not see or tell apart written as an escape: control
// characters and bytes that are not UTF-8 as \xNN, a backslash as \\, and
// the invisible or blank-looking code points (byte-order mark, zero-width
// spaces and joiners, no-break space, line and paragraph separators) as
// \u{FEFF}. Past 60 bytes the text is cut, and its length given:
// '123456...' (70000 bytes).
std::string quoted_input(std::string_view text);

// Whether text is UTF-8 without control characters (tab aside): a text a
// page can show as it is, once escaped for its markup.
bool plain_text(std::string_view text);

// A word as a POSIX shell reads it back: as it is when it holds only
// characters no shell treats specially (letters, digits, % + , - . / : = @ _
// and UTF-8 beyond ASCII); else in single quotes, a quote inside written as
// '\''; a word with control characters or bytes that are not UTF-8 as
// $'...' with \xNN escapes (bash, zsh, ksh); '' for the empty word.
std::string shell_word(std::string_view word);
// Words joined by blanks, each as shell_word writes it.
std::string shell_command(std::vector<std::string> const& words);

// A JSON string literal, with the escapes JSON requires; each byte that is
// not part of a UTF-8 sequence becomes U+FFFD, so the literal is valid
// UTF-8 whatever the text held.
std::string json_string(std::string_view text);
// A JSON number; null for a non-finite value (JSON has no such numbers).
std::string json_number(double value);

}  // namespace text
