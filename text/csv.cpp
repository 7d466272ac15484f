#include "text/csv.h"

#include <algorithm>
#include <cstring>

#include "text/quote.h"
#include "text/read_number.h"

namespace text {


namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::size_t RecordScanner::record_end(std::string_view text) {
    const char d = delimiter_;
    // Blanks before a field's opening quote, as split_fields skips them.
    auto blank = [d](char c) { return c == ' ' || c == '\r' || (c == '\t' && d != '\t'); };
    State state = state_;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (state) {
            case State::RecordStart:
                // Blanks as skipped_line has them, so that a comment is one.
                if (c == '\n') {
                    state_ = State::RecordStart;
                    return i + 1;
                }
                if (c == '"') state = State::Quoted;
                else if (c == '#') state = State::Comment;
                else if (c == ' ' || c == '\t' || c == '\r') break;
                else if (c == d) state = State::FieldStart;
                else state = State::Plain;
                break;
            case State::FieldStart:
                if (c == '\n') {
                    state_ = State::RecordStart;
                    return i + 1;
                }
                if (c == '"') state = State::Quoted;
                else if (c != d && !blank(c)) state = State::Plain;
                break;
            case State::Plain:
            case State::AfterQuotes:
                if (c == '\n') {
                    state_ = State::RecordStart;
                    return i + 1;
                }
                if (c == d) state = State::FieldStart;
                break;
            case State::Quoted:
                // Everything up to the next quote is the field's, line breaks too.
                if (const auto quote = text.find('"', i); quote == std::string_view::npos) {
                    i = text.size() - 1;
                } else {
                    i = quote;
                    state = State::QuoteInQuotes;
                }
                break;
            case State::QuoteInQuotes:
                if (c == '"') state = State::Quoted;  // a doubled quote
                else if (c == '\n') {
                    state_ = State::RecordStart;
                    return i + 1;
                } else if (c == d) state = State::FieldStart;
                else state = State::AfterQuotes;
                break;
            case State::Comment:
                if (const auto newline = text.find('\n', i); newline != std::string_view::npos) {
                    state_ = State::RecordStart;
                    return newline + 1;
                }
                i = text.size() - 1;
                break;
        }
    }
    state_ = state;
    return std::string_view::npos;
}

Record next_record(std::string_view& text, char delimiter) {
    Record r;
    const std::size_t newline = text.find('\n');
    std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    if (std::string_view(text.data(), next).find('"') == std::string_view::npos) {
        // The common record: no quote, so it ends at its line's end.
        r.lines = newline != std::string_view::npos;
    } else {
        RecordScanner scanner(delimiter);
        next = scanner.record_end(text);
        if (next == std::string_view::npos) {
            next = text.size();
            r.unclosed_quote = scanner.in_quotes();
        }
        r.lines = std::count(text.data(), text.data() + next, '\n');
    }
    r.text = text.substr(0, next > 0 && text[next - 1] == '\n' ? next - 1 : next);
    if (!r.text.empty() && r.text.back() == '\r') r.text.remove_suffix(1);
    text.remove_prefix(next);
    return r;
}

std::string_view trim_blanks(std::string_view field, char delimiter) {
    auto blank = [delimiter](char c) { return c == ' ' || c == '\r' || (c == '\t' && delimiter != '\t'); };
    while (!field.empty() && blank(field.front())) field.remove_prefix(1);
    while (!field.empty() && blank(field.back())) field.remove_suffix(1);
    return field;
}

void split_fields(std::string_view line, char delimiter, std::string& scratch, SplitLine* out) {
    out->fields.clear();
    out->unclosed_quote = false;
    out->trailing_delimiter = false;
    scratch.clear();
    scratch.reserve(line.size());  // views into scratch stay valid: it never grows past this
    const bool tab_blank = delimiter != '\t';
    auto blank = [&](char c) { return c == ' ' || c == '\r' || (tab_blank && c == '\t'); };
    std::size_t i = 0;
    const std::size_t n = line.size();
    for (;;) {
        const std::size_t start = i;  // the field's first byte
        std::size_t open = i;
        while (open < n && blank(line[open])) ++open;
        if (open < n && line[open] == '"') {
            // A quoted field, copied to scratch without its quotes.
            const std::size_t from = scratch.size();
            i = open + 1;
            bool closed = false;
            while (i < n) {
                const char c = line[i++];
                if (c == '"') {
                    if (i < n && line[i] == '"') {
                        scratch += '"';
                        ++i;
                    } else {
                        closed = true;
                        break;
                    }
                } else {
                    scratch += c;
                }
            }
            if (!closed) out->unclosed_quote = true;
            std::size_t end = i;
            while (end < n && line[end] != delimiter) ++end;
            if (!trim_blanks(line.substr(i, end - i), delimiter).empty()) {
                // Text after the closing quote: not a well-formed quoted
                // field, kept as it was written.
                scratch.resize(from);
                out->fields.push_back(line.substr(start, end - start));
            } else {
                out->fields.emplace_back(scratch.data() + from, scratch.size() - from);
            }
            i = end;
        } else {
            // Fields are short: a plain loop beats a library call per field.
            std::size_t end = i;
            while (end < n && line[end] != delimiter) ++end;
            out->fields.push_back(line.substr(start, end - start));
            i = end;
        }
        if (i >= n) break;
        ++i;  // the delimiter
        std::size_t next = i;
        while (next < n && blank(line[next])) ++next;
        if (next >= n) {
            out->trailing_delimiter = true;
            out->fields.push_back(line.substr(i));
            break;
        }
    }
}

bool plain_row(std::string_view line, char delimiter, double* args, int* count) {
    int k = 0;
    std::size_t i = 0;
    for (;;) {
        std::size_t end = i;
        while (end < line.size() && line[end] != delimiter) ++end;
        if (k == 7 || !plain_decimal(line.substr(i, end - i), &args[k])) return false;
        ++k;
        if (end == line.size()) break;
        i = end + 1;
    }
    if (k < 6) return false;
    *count = k;
    return true;
}

bool skipped_line(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    return i == line.size() || line[i] == '#';
}

namespace {

// The argument a header name stands for (0 to 6: c1 r1 c2 n1 n2, then p or
// D at 5, N at 6; P_COLUMN for p), or -1.
constexpr int P_COLUMN = 7;
std::string lower_case(std::string_view text) {
    std::string lower;
    for (char c : text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower;
}

int argument_of_name(std::string_view name) {
    const std::string lower = lower_case(name);
    static constexpr std::string_view names[] = {"c1", "r1", "c2", "n1", "n2", "d", "n"};
    for (int k = 0; k < 7; ++k)
        if (lower == names[k]) return k;
    if (lower == "p") return P_COLUMN;
    return -1;
}

}  // namespace

Header read_header(std::vector<std::string_view> const& fields, char delimiter, HeaderChoice choice) {
    Header h;
    if (choice == HeaderChoice::Absent) return h;
    std::vector<std::string_view> names;
    for (std::string_view f : fields) names.push_back(trim_blanks(f, delimiter));
    int column[8];
    for (int& c : column) c = -1;
    bool named = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int k = argument_of_name(names[i]);
        if (k < 0 && lower_case(names[i]) != "p_or_d") continue;
        named = true;
        if (k < 0) continue;
        if (column[k] >= 0) {
            h.error = "the header names column " + quoted_input(names[i]) + " twice";
            h.present = true;
            return h;
        }
        column[k] = static_cast<int>(i);
    }
    if (!named && choice == HeaderChoice::Auto) return h;  // data
    h.present = true;
    for (std::string_view f : names) h.names.emplace_back(f);
    if (!named) return h;  // said to be a header, of other names: position decides
    // The columns in their places, c1 r1 c2 n1 n2 and then p or D (or
    // p_or_D) and N: position decides too, so such a file may mix the two
    // models row by row.
    if (names.size() == 6 || names.size() == 7) {
        static constexpr std::string_view places[] = {"c1", "r1", "c2", "n1", "n2"};
        bool in_place = true;
        for (int k = 0; k < 5; ++k) in_place = in_place && lower_case(names[k]) == places[k];
        const std::string sixth = lower_case(names[5]);
        in_place = in_place && (sixth == "p" || sixth == "d" || sixth == "p_or_d");
        if (names.size() == 7) in_place = in_place && lower_case(names[6]) == "n";
        if (in_place) return h;
    }
    h.by_name = true;
    const bool p = column[P_COLUMN] >= 0, lot = column[5] >= 0 || column[6] >= 0;
    if (p && lot) {
        h.error = "the header names both p (binomial model) and D or N (lot-size model); a file holds one of them";
        return h;
    }
    h.count = lot ? 7 : 6;
    if (p) column[5] = column[P_COLUMN];
    static constexpr char const* wanted[] = {"c1", "r1", "c2", "n1", "n2", nullptr, "N"};
    std::string missing;
    for (int k = 0; k < h.count; ++k)
        if (column[k] < 0) {
            const char* name = k == 5 ? (lot ? "D" : "p") : wanted[k];
            missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
    if (!missing.empty()) {
        h.error = "the header has no column " + missing +
                  " (it needs c1, r1, c2, n1, n2 and p, or c1, r1, c2, n1, n2, D and N)";
        return h;
    }
    h.column_of.assign(column, column + h.count);
    h.is_argument.assign(names.size(), false);
    for (int c : h.column_of) h.is_argument[static_cast<std::size_t>(c)] = true;
    return h;
}

namespace {

bool is_control(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F;
}

}  // namespace

void append_csv_field(std::string& out, std::string_view field, char delimiter) {
    bool formula = false;
    if (!field.empty()) {
        const char c = field.front();
        formula = (c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r') && !parse_number(field, 0.0).ok;  // "." too reads as a number
    }
    bool quote = false, control = false;
    for (char c : field) {
        if (c == delimiter || c == '"' || c == '\n' || c == '\r') quote = true;
        if (is_control(c)) control = true;
    }
    if (!field.empty() && (field.front() == ' ' || field.back() == ' ' || field.front() == '\t' || field.back() == '\t'))
        quote = true;
    if (!quote && !formula && !control) {
        out.append(field);
        return;
    }
    if (quote) out += '"';
    if (formula) out += '\'';
    for (char c : field) {
        if (c == '"') out += '"';
        if (is_control(c))
            out.append(CONTROL_REPLACEMENT);
        else
            out += c;
    }
    if (quote) out += '"';
}

bool parse_delimiter(std::string_view text, char* delimiter) {
    if (text == "," || text == ";" || text == "|") {
        *delimiter = text[0];
        return true;
    }
    if (text == "\t" || text == "tab" || text == "\\t") {
        *delimiter = '\t';
        return true;
    }
    return false;
}

}  // namespace text
