// probacc2 batch: one evaluation per CSV row, rows evaluated on several
// threads, results written in input order.
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/evaluation.h"
#include "cli/format.h"
#include "cli/output.h"

namespace cli {

namespace {

// Rows are read, evaluated and written a chunk at a time, so that a long
// input streams through in bounded memory.
constexpr std::size_t CHUNK_ROWS = 4096;

constexpr char const OUTPUT_HEADER[] = "line,c1,r1,c2,n1,n2,p_or_D,N,result,status,message";

// The fields of one CSV line: split at commas outside double quotes, a
// doubled quote inside quotes standing for one, blanks around fields dropped.
std::vector<std::string> split_csv(std::string const& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    for (std::string& f : fields) {
        const auto first = f.find_first_not_of(" \t\r");
        const auto last = f.find_last_not_of(" \t\r");
        f = first == std::string::npos ? std::string() : f.substr(first, last - first + 1);
    }
    return fields;
}

bool blank_line(std::string const& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// A header: no field is a number, and some field starts with a letter.
bool is_header(std::vector<std::string> const& fields) {
    bool letter = false;
    for (std::string const& f : fields) {
        if (parse_number(f).ok) return false;
        if (!f.empty() && ((f[0] >= 'a' && f[0] <= 'z') || (f[0] >= 'A' && f[0] <= 'Z'))) letter = true;
    }
    return letter;
}

struct Row {
    long long line = 0;
    std::vector<std::string> fields;
    std::vector<double> args;  // empty when the row could not be read
    std::string read_error;
    Outcome outcome;
};

// Reads the fields of a row; an empty field is the missing value.
void read_row(Row& row) {
    const int count = static_cast<int>(row.fields.size());
    if (count != 6 && count != 7) {
        row.read_error = "expected 6 numbers (c1 r1 c2 n1 n2 p) or 7 (c1 r1 c2 n1 n2 D N), found " +
                         std::to_string(count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::string const& f = row.fields[i];
        const NumberText n = f.empty() ? NumberText{true, host_missing_value(), {}} : parse_number(f);
        if (!n.ok) {
            row.read_error = "argument " + std::to_string(i + 1) + " (" + std::string(argument_name(i + 1, count)) +
                             "): " + n.error;
            row.args.clear();
            return;
        }
        row.args.push_back(n.value);
    }
}

std::string output_line(Row const& row, int digits) {
    std::string s = std::to_string(row.line);
    const bool echo = row.fields.size() == 6 || row.fields.size() == 7;
    for (std::size_t i = 0; i < 7; ++i) {
        s += ',';
        if (echo && i < row.fields.size()) s += csv_field(row.fields[i]);
    }
    if (!row.read_error.empty()) return s + ",,," + csv_field(row.read_error);
    Outcome const& o = row.outcome;
    s += ',';
    if (o.ok()) append_probability(s, o.value, digits);
    s += ',' + std::to_string(o.status) + ',';
    if (!o.ok()) s += csv_field(refusal_text(o));
    return s;
}

void evaluate_chunk(ModuleSession& session, std::vector<Row>& rows, int threads) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < rows.size();)
            if (rows[i].read_error.empty()) rows[i].outcome = session.evaluate(rows[i].args);
    };
    const int helpers = static_cast<int>(std::min<std::size_t>(threads, rows.size())) - 1;
    std::vector<std::thread> pool;
    for (int t = 0; t < helpers; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

}  // namespace

int run_batch(std::vector<std::string> const& words, Globals const& globals) {
    static constexpr OptionRule options[] = {{"--help", false}, {"--threads", true}, {"--digits", true}};
    const ScannedWords scanned = scan_words(words, options);
    if (!scanned.error.empty()) return usage_error(scanned.error, "batch");
    if (scanned.has("--help")) {
        standard_output().write(help_text("batch"));
        return EXIT_OK;
    }
    int threads = 1;
    if (scanned.has("--threads")) {
        const auto n = parse_whole(scanned.options.at("--threads"), 1, 1024);
        if (!n) return usage_error("--threads takes a whole number from 1 to 1024", "batch");
        threads = static_cast<int>(*n);
    }
    int digits = DIGITS_SHORTEST;
    if (scanned.has("--digits") && !parse_digits(scanned.options.at("--digits"), &digits))
        return usage_error("--digits takes a whole number from 1 to 17", "batch");
    if (scanned.positional.size() > 1) return usage_error("batch reads one file (or standard input)", "batch");

    std::ifstream file;
    std::istream* in = &std::cin;
    if (!scanned.positional.empty() && scanned.positional.front() != "-") {
        file.open(scanned.positional.front(), std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "probacc2: cannot read %s\n", scanned.positional.front().c_str());
            return EXIT_MODULE;
        }
        in = &file;
    }

    ModuleSession session;
    std::string error;
    if (!session.open(globals.module_path, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_MODULE;
    }

    Output& out = standard_output();
    out.write(std::string(OUTPUT_HEADER) + "\n");
    int exit_code = EXIT_OK;  // that of the first row that failed
    long long line_number = 0;
    bool first_content = true;
    std::string line;
    std::vector<Row> rows;
    auto flush = [&] {
        evaluate_chunk(session, rows, threads);
        for (Row const& row : rows) {
            std::string s = output_line(row, digits);
            s += '\n';
            out.write(s);
            const int code = row.read_error.empty() ? row.outcome.exit_code : EXIT_USAGE;
            if (exit_code == EXIT_OK) exit_code = code;
        }
        rows.clear();
    };
    while (!out.failed() && std::getline(*in, line)) {
        ++line_number;
        if (blank_line(line) || line[line.find_first_not_of(" \t")] == '#') continue;
        Row row;
        row.line = line_number;
        row.fields = split_csv(line);
        if (first_content) {
            first_content = false;
            if (is_header(row.fields)) continue;
        }
        read_row(row);
        rows.push_back(std::move(row));
        if (rows.size() == CHUNK_ROWS) flush();
    }
    if (!out.failed()) flush();
    return exit_code;
}

}  // namespace cli
