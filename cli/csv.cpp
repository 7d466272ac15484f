#include "cli/csv.h"

#include <cstring>

#include "cli/arguments.h"
#include "cli/format.h"

namespace cli {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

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
        while (i < n && blank(line[i])) ++i;
        if (i < n && line[i] == '"') {
            // A quoted field, copied to scratch without its quotes.
            const std::size_t from = scratch.size();
            ++i;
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
            // Text after the closing quote, up to the delimiter, is kept too.
            std::size_t end = i;
            while (end < n && line[end] != delimiter) ++end;
            std::string_view rest = line.substr(i, end - i);
            while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
            scratch.append(rest);
            out->fields.emplace_back(scratch.data() + from, scratch.size() - from);
            i = end;
        } else {
            // Fields are short: a plain loop beats a library call per field.
            std::size_t end = i;
            while (end < n && line[end] != delimiter) ++end;
            std::size_t last = end;
            while (last > i && blank(line[last - 1])) --last;
            out->fields.push_back(line.substr(i, last - i));
            i = end;
        }
        if (i >= n) break;
        ++i;  // the delimiter
        std::size_t next = i;
        while (next < n && blank(line[next])) ++next;
        if (next >= n) {
            out->trailing_delimiter = true;
            out->fields.emplace_back();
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

Header read_header(std::vector<std::string_view> const& fields) {
    Header h;
    bool letter = false;
    for (std::string_view f : fields) {
        if (parse_number(f).ok) return h;
        if (!f.empty() && ((f[0] >= 'a' && f[0] <= 'z') || (f[0] >= 'A' && f[0] <= 'Z'))) letter = true;
    }
    if (!letter) return h;
    h.present = true;
    for (std::string_view f : fields) h.names.emplace_back(f);

    int column[8];
    for (int& c : column) c = -1;
    bool named = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int k = argument_of_name(fields[i]);
        if (k < 0) continue;
        named = true;
        if (column[k] >= 0) {
            h.error = "the header names column " + quoted_input(fields[i]) + " twice";
            return h;
        }
        column[k] = static_cast<int>(i);
    }
    if (!named) return h;  // a header of other names: position decides
    // The columns in their places, c1 r1 c2 n1 n2 and then p or D (or
    // p_or_D) and N: position decides too, so such a file may mix the two
    // models row by row.
    auto lower = lower_case;
    if (fields.size() == 6 || fields.size() == 7) {
        static constexpr std::string_view places[] = {"c1", "r1", "c2", "n1", "n2"};
        bool in_place = true;
        for (int k = 0; k < 5; ++k) in_place = in_place && lower(fields[k]) == places[k];
        const std::string sixth = lower(fields[5]);
        in_place = in_place && (sixth == "p" || sixth == "d" || sixth == "p_or_d");
        if (fields.size() == 7) in_place = in_place && lower(fields[6]) == "n";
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
    h.is_argument.assign(fields.size(), false);
    for (int c : h.column_of) h.is_argument[static_cast<std::size_t>(c)] = true;
    return h;
}

void append_csv_field(std::string& out, std::string_view field, char delimiter) {
    bool formula = false;
    if (!field.empty()) {
        const char c = field.front();
        formula = (c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r') && !parse_number(field).ok;
    }
    bool quote = false;
    for (char c : field)
        if (c == delimiter || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
    if (!field.empty() && (field.front() == ' ' || field.back() == ' ' || field.front() == '\t' || field.back() == '\t'))
        quote = true;
    if (!quote && !formula) {
        out.append(field);
        return;
    }
    if (quote) out += '"';
    if (formula) out += '\'';
    for (char c : field) {
        if (c == '"') out += '"';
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

}  // namespace cli
