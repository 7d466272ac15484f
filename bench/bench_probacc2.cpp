// The whole PROBACC2 call, as the host makes it: an argument frame in, the
// status and the value out, through probacc2_eval, for small, typical and
// large plans of both models.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "module/module.h"
#include "probacc2_frame.h"

namespace {

using bench::Frame;

void run(benchmark::State& state, std::vector<double> const& args) {
    Frame f(args);
    double result = 0.0;
    for (auto _ : state) {
        const std::int32_t status = probacc2_eval(f.frame(), &result);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(result);
    }
}

}  // namespace

// Binomial model.
BENCHMARK_CAPTURE(run, binomial_small, std::vector<double>{0, 2, 1, 5, 5, 0.1});
BENCHMARK_CAPTURE(run, binomial_typical, std::vector<double>{1, 4, 4, 50, 100, 0.02});
BENCHMARK_CAPTURE(run, binomial_typical_wide, std::vector<double>{2, 9, 12, 200, 400, 0.02});
BENCHMARK_CAPTURE(run, binomial_large_no_first_rejection, std::vector<double>{0, 1001, 250, 1000, 1000, 0.1});
BENCHMARK_CAPTURE(run, binomial_large_1e6, std::vector<double>{0, 1e300, 300000, 1e6, 1e6, 0.15});
// Lot-size model.
BENCHMARK_CAPTURE(run, lot_size_small, std::vector<double>{0, 2, 1, 5, 5, 3, 10});
BENCHMARK_CAPTURE(run, lot_size_typical, std::vector<double>{1, 4, 4, 50, 100, 10, 1000});
BENCHMARK_CAPTURE(run, lot_size_typical_wide, std::vector<double>{2, 9, 12, 200, 400, 200, 10000});
BENCHMARK_CAPTURE(run, lot_size_large_no_first_rejection, std::vector<double>{0, 1001, 250, 1000, 1000, 10000, 100000});
BENCHMARK_CAPTURE(run, lot_size_large_1e6, std::vector<double>{0, 1e300, 30000, 1e5, 1e5, 150000, 1e6});

BENCHMARK_MAIN();
