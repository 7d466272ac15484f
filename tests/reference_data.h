// Reads the committed reference tables in tests/data: one case a line,
// whitespace-separated numbers (decimal or hex-float, as strtod reads them),
// '#' starting a comment line.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace reference {

inline std::string data_path(std::string const& name) {
    return std::string(TIRSOLEK_SOURCE_DIR) + "/tests/data/" + name;
}

// Every row of the file; an unreadable file gives no rows (tests check that
// the table is not empty).
inline std::vector<std::vector<double>> read_rows(std::string const& name) {
    std::vector<std::vector<double>> rows;
    std::ifstream in(data_path(name));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<double> row;
        std::string field;
        while (fields >> field) row.push_back(std::strtod(field.c_str(), nullptr));
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// The rows of a file whose first word is tag: the words after the tag, and
// each of them read as a number (NaN for a word that is none, e.g. "whole").
struct TaggedRow {
    std::vector<std::string> words;
    std::vector<double> numbers;
};
inline std::vector<TaggedRow> tagged_rows(std::string const& name, std::string const& tag) {
    std::vector<TaggedRow> rows;
    std::ifstream in(data_path(name));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string first, word;
        if (!(fields >> first) || first != tag) continue;
        TaggedRow row;
        while (fields >> word) {
            char* end = nullptr;
            const double v = std::strtod(word.c_str(), &end);
            row.words.push_back(word);
            row.numbers.push_back(end != word.c_str() && *end == '\0' ? v : NAN);
        }
        rows.push_back(row);
    }
    return rows;
}

inline std::uint64_t bits_of(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Distance in units in the last place between two finite doubles of the
// same sign (ordered bit patterns).
inline double ulp_distance(double a, double b) {
    if (a == b) return 0.0;
    auto ordered = [](double x) {
        std::int64_t i;
        std::memcpy(&i, &x, sizeof i);
        return i < 0 ? INT64_MIN - i : i;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return std::fabs(static_cast<double>(d));
}

inline double relative_error(double got, double want) {
    if (want == 0.0) return std::fabs(got);
    return std::fabs(got - want) / std::fabs(want);
}

}  // namespace reference
