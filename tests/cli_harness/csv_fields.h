// The fields of one line of the tool's CSV output, quotes undone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each program uses a part of the harness; the rest is not a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace {

std::vector<std::string> csv_fields(std::string const& line, char delimiter = ',') {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    EXPECT_FALSE(quoted) << "unbalanced quotes in " << line;
    return fields;
}

}  // namespace

#pragma GCC diagnostic pop
