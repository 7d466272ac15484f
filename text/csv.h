// CSV as people write it: records and fields as RFC 4180 has them (quoted
// fields across line breaks), a header decided and read by name, and fields
// echoed byte for byte, except that a spreadsheet never runs them as
// formulas and a control byte never goes out raw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The longest record read (without its final line break, across all its
// lines); a longer one is refused as a whole, its bytes skipped rather than
// kept, so memory stays flat however long a record is.
inline constexpr std::size_t MAX_ROW_BYTES = 64 * 1024;

// Records as RFC 4180 has them: a line break inside a quoted field (a
// spreadsheet's multi-line cell) belongs to the field, and the record ends
// at the first line break outside quotes. A field is quoted when a double
// quote is its first byte after blanks; a quote anywhere else is text. A
// record that starts with '#' after blanks is a comment, which ends at its
// line's end whatever quotes it holds.
//
// The scanner finds where records end in text that comes in pieces: each
// call goes on from where the last one stopped.
class RecordScanner {
public:
    explicit RecordScanner(char delimiter) : delimiter_(delimiter) {}
    // The offset just past the line break that ends the current record, or
    // npos when the record goes on past text. Once it has returned an
    // offset, the next call reads a new record.
    std::size_t record_end(std::string_view text);
    // Whether the bytes read so far end inside a quoted field.
    bool in_quotes() const { return state_ == State::Quoted; }
    // A new record starts.
    void restart() { state_ = State::RecordStart; }

private:
    enum class State { RecordStart, FieldStart, Plain, Quoted, QuoteInQuotes, AfterQuotes, Comment };
    char delimiter_;
    State state_ = State::RecordStart;
};

// The next record of text, which starts at a record's start: its bytes
// without the line break that ends it (and without a carriage return before
// that break), and the number of line breaks it spans, its own included (0
// for a last record that ends without one). A record with an unclosed quote
// runs to the end of text. Removes the record from text.
struct Record {
    std::string_view text;
    long long lines = 0;
    bool unclosed_quote = false;  // it ran to the end of text inside a quoted field
};
Record next_record(std::string_view& text, char delimiter);
// The same for text known to hold no quote, where every line is a record.
inline Record next_line(std::string_view& text) {
    Record r;
    const std::size_t newline = text.find('\n');
    r.lines = newline != std::string_view::npos;
    r.text = text.substr(0, newline);
    if (!r.text.empty() && r.text.back() == '\r') r.text.remove_suffix(1);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    return r;
}

// The fields of one record split at delimiter. A quoted field is the text
// between its quotes, a doubled quote standing for one, line breaks and all;
// blanks (spaces, carriage returns, and tabs unless the delimiter is a tab)
// before its opening quote and after its closing one are dropped. A quoted
// field followed by other text before the delimiter ('"abc"def') is not
// well formed: it is kept verbatim, quotes and blanks included. An unquoted
// field is kept verbatim, blanks included (argument columns drop them with
// trim_blanks). The views point into record or into scratch, which must not
// change while they are in use.
struct SplitLine {
    std::vector<std::string_view> fields;
    bool unclosed_quote = false;     // a quoted field runs to the end of the record
    bool trailing_delimiter = false;  // the record ends with the delimiter: an empty last field
};
void split_fields(std::string_view record, char delimiter, std::string& scratch, SplitLine* out);

// A field without the blanks around it (spaces, carriage returns, and tabs
// unless the delimiter is a tab): how an argument column is read.
std::string_view trim_blanks(std::string_view field, char delimiter);

// The common row read without splitting: 6 or 7 plain decimals (see
// plain_decimal) between single delimiters and nothing else, their values
// stored in args (room for 7) and their number in *count. False for any
// other line, which split_fields and parse_number then read (to the same
// values where both read it).
bool plain_row(std::string_view line, char delimiter, double* args, int* count);

// Whether a record is skipped: blank, or a comment ('#' first after blanks).
bool skipped_line(std::string_view line);

// Whether the first record is a header: decided by its fields' names
// (Auto), or said by --header (Present) or --no-header (Absent).
enum class HeaderChoice { Auto, Present, Absent };

// What a header row says: the column of each argument of PROBACC2 (c1, r1,
// c2, n1, n2, then p, or D and N), the other columns passed through.
struct Header {
    bool present = false;   // the first row is a header
    bool by_name = false;   // ... and names the argument columns
    int count = 0;          // 6 (p) or 7 (D, N) arguments when by_name
    std::vector<std::string> names;  // the header's fields, blanks around them dropped
    std::vector<int> column_of;      // argument k (0-based) -> column
    std::vector<bool> is_argument;   // column -> whether it holds an argument
    std::string error;               // why a header naming columns cannot be used
};
// Reads the first record. With Auto it is a header when one of its fields
// names an argument column (c1, r1, c2, n1, n2, p, D, N or p_or_D; any case,
// blanks around it ignored), and data otherwise, whatever else it holds (a
// column named 2024, or words where numbers belong). A header that names
// the columns in their places (c1 r1 c2 n1 n2 p, or ... D N, or ... p_or_D
// N) leaves position to decide; one that names them in another order or
// beside columns of its own is read by name, and must then name them all.
// With Present, a first record that names no column is a header that is
// skipped (position decides); with Absent, it is data.
Header read_header(std::vector<std::string_view> const& fields, char delimiter, HeaderChoice choice);

// What a pass-through field cannot carry into CSV output: a control byte
// (0x00 to 0x1F but tab, line feed and carriage return, and 0x7F) becomes
// this, U+FFFD REPLACEMENT CHARACTER in UTF-8.
inline constexpr std::string_view CONTROL_REPLACEMENT = "\xEF\xBF\xBD";

// A field as written into CSV output: with the delimiter, a quote, a line
// break or blanks at either end, quoted with doubled quotes. A field that
// a spreadsheet would run as a formula (starting with '=', '+', '-', '@',
// a tab or a carriage return, and not a number) is prefixed with a single
// quote first. A control byte becomes CONTROL_REPLACEMENT. Every other byte
// goes out as it came. Appended to out.
void append_csv_field(std::string& out, std::string_view field, char delimiter);

// The delimiter named by --delimiter: "," ";" "\t" (or "tab"), "|".
bool parse_delimiter(std::string_view text, char* delimiter);

}  // namespace text
