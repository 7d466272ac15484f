// Small readers of the tool's text output: a file's bytes, words, lines,
// numbers and their significant digits.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Each program uses a part of the harness; the rest is not a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace {

std::string read_file(std::string const& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists(std::string const& path) { return std::ifstream(path).good(); }

std::vector<std::string> words(std::string const& text) {
    std::istringstream s(text);
    std::vector<std::string> out;
    for (std::string w; s >> w;) out.push_back(w);
    return out;
}

std::vector<std::string> lines_of(std::string const& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

bool contains(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

double to_double(std::string const& text, bool* ok = nullptr) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (ok) *ok = !text.empty() && end == text.c_str() + text.size();
    return v;
}

// The number of significant digits of a decimal text ("0.0125" -> 3, "1e-05" -> 1).
int significant_digits(std::string const& text) {
    std::string digits;
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 1;
    digits = digits.substr(first);
    // Trailing zeros of an integer part count only when no point follows.
    if (text.find('.') == std::string::npos) {
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    }
    return static_cast<int>(digits.size());
}

// The fewest significant digits with which some decimal reads back as v.
int fewest_digits(double v) {
    for (int k = 1; k <= 17; ++k) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*e", k - 1, v);
        if (std::strtod(buffer, nullptr) == v) return k;
    }
    return 17;
}

}  // namespace

#pragma GCC diagnostic pop
