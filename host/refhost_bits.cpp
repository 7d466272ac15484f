// refhost_bits [--rounding MODE] <module path> [input file]: evaluates
// PROBACC2 through the reference host for a list of argument lists and
// prints every outcome as bit patterns, so that two builds of the module
// (the Linux .so and the Windows DLL under wine, or two Linux builds) can be
// compared exactly.
//
// --rounding sets the floating-point rounding mode around every call (the
// host may call in any mode): nearest (the default), upward, downward,
// towardzero, or all, which evaluates each call in these four modes in this
// order and prints its four outcomes on four lines.
//
// Input, one call a line: six or seven arguments, each the 16 hexadecimal
// digits of its IEEE-754 bit pattern, separated by blanks; blank lines and
// lines starting with '#' are skipped. Output, one line per call in input
// order: the status in decimal, the result's bit pattern in 16 hexadecimal
// digits and the flag bytes of the slots after the call, two hexadecimal
// digits each. tools/compare_module_results.py writes the input and compares
// the outputs.
#include <bit>
#include <cfenv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/refhost.h"

namespace {

struct RoundingMode {
    char const* name;
    int mode;
};

constexpr RoundingMode ROUNDING_MODES[] = {
    {"nearest", FE_TONEAREST},
    {"upward", FE_UPWARD},
    {"downward", FE_DOWNWARD},
    {"towardzero", FE_TOWARDZERO},
};

}  // namespace

int main(int argc, char** argv) {
    // The modes each call is evaluated in: [first, last).
    int first = 0;
    int last = 1;
    if (argc >= 3 && std::string(argv[1]) == "--rounding") {
        const std::string name = argv[2];
        first = -1;
        if (name == "all") {
            first = 0;
            last = 4;
        }
        for (int m = 0; m < 4; ++m) {
            if (name == ROUNDING_MODES[m].name) first = m, last = m + 1;
        }
        if (first < 0) {
            std::fprintf(stderr, "%s: unknown rounding mode '%s'\n", argv[0], name.c_str());
            return 2;
        }
        argv += 2;
        argc -= 2;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s [--rounding MODE] <module path> [input file]\n", argv[0]);
        return 2;
    }
    refhost::Host host;
    std::string error;
    if (!host.load(argv[1], &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 4;
    }
    std::ifstream file;
    if (argc == 3) {
        file.open(argv[2]);
        if (!file) {
            std::fprintf(stderr, "%s: cannot read\n", argv[2]);
            return 4;
        }
    }
    std::istream& in = argc == 3 ? static_cast<std::istream&>(file) : std::cin;

    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<double> args;
        std::string field;
        while (fields >> field) {
            char* end = nullptr;
            const unsigned long long bits = std::strtoull(field.c_str(), &end, 16);
            if (field.size() != 16 || *end != '\0') {
                std::fprintf(stderr, "line %ld: '%s' is not a 16-digit bit pattern\n", number, field.c_str());
                return 1;
            }
            args.push_back(std::bit_cast<double>(static_cast<std::uint64_t>(bits)));
        }
        if (args.size() != 6 && args.size() != 7) {
            std::fprintf(stderr, "line %ld: %zu arguments, want 6 or 7\n", number, args.size());
            return 1;
        }
        for (int m = first; m < last; ++m) {
            std::fesetround(ROUNDING_MODES[m].mode);
            const refhost::Call call = host.call("PROBACC2", args);
            std::fesetround(FE_TONEAREST);
            if (!call.called) {
                std::fprintf(stderr, "line %ld: PROBACC2 was not called\n", number);
                return 4;
            }
            std::printf("%" PRId32 " %016" PRIx64 " ", call.status, call.value_bits);
            for (std::uint8_t flag : call.flags) std::printf("%02x", flag);
            std::printf("\n");
        }
    }
    return 0;
}
