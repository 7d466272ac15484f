// PROBACC2 over a list of calls, in process (evaluate_probacc2, the code the
// module runs): the native side of the page's calls per second
// (bench/bench_web.mjs writes the list, the seeded mix of
// tools/compare_module_results.py, and names it in TIRSOLEK_ROWS: one call
// a line, its arguments as 16-digit hexadecimal bit patterns).
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "probacc2/probacc2.h"

namespace {

struct Rows {
    std::vector<double> values;
    std::vector<int> counts;
};

Rows read_rows(char const* path) {
    Rows rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        int count = 0;
        while (fields >> field) {
            rows.values.push_back(std::bit_cast<double>(static_cast<std::uint64_t>(std::strtoull(field.c_str(), nullptr, 16))));
            ++count;
        }
        if (count) rows.counts.push_back(count);
    }
    return rows;
}

void rows(benchmark::State& state) {
    char const* path = std::getenv("TIRSOLEK_ROWS");
    if (!path) {
        state.SkipWithError("TIRSOLEK_ROWS names no list of calls (bench/bench_web.mjs writes one)");
        return;
    }
    static const Rows r = read_rows(path);
    for (auto _ : state) {
        double const* values = r.values.data();
        for (int count : r.counts) {
            benchmark::DoNotOptimize(evaluate_probacc2(values, count).value);
            values += count;
        }
    }
    state.counters["calls"] = static_cast<double>(r.counts.size());
}

}  // namespace

BENCHMARK(rows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
