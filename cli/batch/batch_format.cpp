#include "cli/batch/batch_format.h"

#include <charconv>

#include "cli/options/arguments.h"
#include "text/csv.h"
#include "cli/io/output.h"
#include "text/numbers.h"

namespace cli {

using namespace plans;
using namespace text;

namespace {

void append_number(std::string& out, long long n) {
    char buffer[24];
    out.append(buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, n).ptr - buffer));
}

// The fields of a row that was split, between line and result: empty ones
// when they do not fit the columns. An argument is echoed without the
// blanks around it; a column passed through keeps its bytes.
void append_fields(Layout const& layout, RowRead const& row, RowScratch const& scratch, std::string& out) {
    const char d = layout.delimiter;
    Header const& header = layout.header;
    const std::size_t columns = header.by_name ? header.names.size() : 7;
    std::vector<std::string_view> const& fields = scratch.split.fields;
    for (std::size_t c = 0; c < columns; ++c) {
        out += d;
        if (!row.echo || c >= fields.size()) continue;
        const bool argument = header.by_name ? header.is_argument[c] : true;
        append_csv_field(out, argument ? trim_blanks(fields[c], d) : fields[c], d);
    }
}

// The result, status and message columns of an evaluated row, and its line
// break; returns the row's exit code.
int append_outcome(Outcome const& o, Layout const& layout, std::string& out) {
    const char d = layout.delimiter;
    if (o.ok()) append_probability(out, o.value, layout.digits);
    out += d;
    append_number(out, o.status);
    out += d;
    if (!o.ok()) append_csv_field(out, refusal_text(o), d);
    out += '\n';
    return exit_code_of(o);
}

// The empty result and status of a row that could not be read, its
// message, and its line break.
int append_refusal(std::string const& message, Layout const& layout, std::string& out) {
    const char d = layout.delimiter;
    out += d;
    out += d;
    out += d;
    append_csv_field(out, message, d);
    out += '\n';
    return EXIT_USAGE;
}

}  // namespace

std::string output_head(Layout const& layout) {
    const char d = layout.delimiter;
    std::string head = "line";
    if (layout.header.by_name) {
        for (std::string const& name : layout.header.names) append_csv_field(head += d, name, d);
    } else {
        for (char const* name : POSITIONAL_COLUMNS) (head += d) += name;
    }
    for (char const* name : {"result", "status", "message"}) (head += d) += name;
    return head + "\n";
}

int format_row(answers::ModuleSource& session, Layout const& layout, long long line, std::string_view text,
               TooLong too_long, RowScratch& scratch, std::string& out) {
    const char d = layout.delimiter;
    RowRead row;
    append_number(out, line);
    if (too_long.bytes == 0 && read_plain_row(layout, text, &row)) {
        // The common row: numbers as written, echoed in one piece.
        out += d;
        out.append(text);
        if (row.count == 6) out += d;  // the empty N column
        out += d;
        return append_outcome(session.evaluate(row.args, row.count), layout, out);
    }
    read_row(layout, text, too_long, scratch, &row);
    append_fields(layout, row, scratch, out);
    if (!scratch.message.empty()) return append_refusal(scratch.message, layout, out);
    out += d;
    return append_outcome(session.evaluate(row.args, row.count), layout, out);
}

void process_block(answers::ModuleSource& session, Layout const& layout, Block& block, RowScratch& scratch) {
    block.out.clear();
    block.out.reserve(block.text.size() * 3 + 64);
    block.exit_code = EXIT_OK;
    auto row = [&](long long line, std::string_view text, TooLong too_long) {
        const int code = format_row(session, layout, line, text, too_long, scratch, block.out);
        if (block.exit_code == EXIT_OK) block.exit_code = code;
    };
    long long line = block.first_line;
    if (block.leading.bytes != 0) row(line, {}, block.leading);
    line += block.leading_lines;
    // The common block holds no quote: its records are its lines.
    const bool quotes = block.text.find('"') != std::string::npos;
    for (std::string_view rest = block.text; !rest.empty();) {
        const Record record = quotes ? next_record(rest, layout.delimiter) : next_line(rest);
        const long long number = line;
        line += record.lines;
        if (number == layout.header_line || skipped_line(record.text)) continue;
        if (record.text.size() > MAX_ROW_BYTES) {
            row(number, {}, {record.text.size(), record.unclosed_quote});
            continue;
        }
        row(number, record.text, {});
    }
}

}  // namespace cli
