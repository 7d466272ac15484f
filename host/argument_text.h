// An argument list as text, "(0, 2, 1, 5, 5, 0.10000000000000001)": every
// value with 17 significant digits, so that the text reads back to the same
// doubles. Shared by the tests and the benchmarks to name the call they
// report on.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace refhost {

inline std::string argument_text(std::vector<double> const& args) {
    std::string s = "(";
    char buf[40];
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%.17g", i ? ", " : "", args[i]);
        s += buf;
    }
    return s + ")";
}

}  // namespace refhost
