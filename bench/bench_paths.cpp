// The kernel paths side by side: the reference path (every kernel one call
// at a time) against the lane paths (2 lanes with SSE2, 4 with AVX2 where
// the machine has it), for the whole evaluation of each model on the plans
// of bench/data/reference.txt (suites probacc2, growth_n1 and growth_lot:
// all inputs of a case per iteration, as bench_probacc2_vs_boost times
// them) and, with --adversarial, on the slowest plans known (one iteration
// each; a call of the lot-size one takes about half a minute on the
// reference path). With --benchmark_repetitions each case also reports the
// fastest repetition ("_min"). Before timing, every input's status and bits are
// compared between the paths; a difference stops the program.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "numeric/kernel_lanes.h"
#include "probacc2/probacc2.h"

namespace {

struct PathName {
    KernelPath path;
    char const* name;
};

constexpr PathName PATHS[] = {
    {KernelPath::Reference, "reference"},
    {KernelPath::Lanes2, "lanes2"},
    {KernelPath::Lanes4, "lanes4"},
};

// One whole evaluation of PROBACC2's argument values on the path.
std::int32_t call(double const* a, int argc, KernelPath path, double* result) {
    const Probacc2Outcome outcome = evaluate_probacc2_on(a, argc, path);
    *result = outcome.value;
    return outcome.status;
}

void check_same(std::string const& name, double const* a, int argc) {
    double want = 0.0;
    const std::int32_t want_status = call(a, argc, KernelPath::Reference, &want);
    for (PathName const& p : PATHS) {
        if (!kernel_path_available(p.path)) continue;
        double got = 0.0;
        const std::int32_t status = call(a, argc, p.path, &got);
        if (status != want_status || std::memcmp(&got, &want, sizeof got) != 0) {
            std::fprintf(stderr, "%s: path %s gives status %d value %.17g, the reference %d %.17g\n", name.c_str(),
                         p.name, status, got, want_status, want);
            std::exit(1);
        }
    }
}

void run_case(benchmark::State& state, bench::Case c, KernelPath path) {
    double result = 0.0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < c.inputs(); ++i) {
            benchmark::DoNotOptimize(call(c.input(i), c.argc, path, &result));
            benchmark::DoNotOptimize(result);
        }
    }
    state.counters["inputs"] = static_cast<double>(c.inputs());
}

// On a shared machine the fastest repetition is the steadiest figure.
double fastest(std::vector<double> const& v) { return *std::min_element(v.begin(), v.end()); }

struct Slow {
    char const* name;
    std::vector<double> args;
};

const std::vector<Slow> SLOW = {
    {"known_binomial_walk", {235443201, 2147483539, 2147483539, 2147483549, 2147483456, 0.5}},
    {"known_lot_walk", {268000000, 2147483647, 536870911, 536870911, 536870911, 1073741823, 2147483647}},
};

}  // namespace

int main(int argc, char** argv) {
    bool adversarial = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--adversarial") == 0) {
            adversarial = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    for (char const* suite : {"probacc2", "growth_n1", "growth_lot"}) {
        for (bench::Case const& c : bench::read_cases(suite)) {
            if (c.function != "binomial" && c.function != "lot_size") continue;
            for (std::size_t i = 0; i < c.inputs(); ++i) check_same(c.name, c.input(i), c.argc);
            for (PathName const& p : PATHS) {
                if (!kernel_path_available(p.path)) continue;
                benchmark::RegisterBenchmark((std::string(suite) + "/" + c.name + "/" + p.name).c_str(), run_case, c,
                                             p.path)
                    ->ComputeStatistics("min", fastest);
            }
        }
    }
    if (adversarial) {
        for (Slow const& s : SLOW) {
            bench::Case c{"adversarial", s.name, "probacc2", static_cast<int>(s.args.size()), s.args, {}};
            for (PathName const& p : PATHS) {
                if (!kernel_path_available(p.path)) continue;
                benchmark::RegisterBenchmark((std::string("adversarial/") + s.name + "/" + p.name).c_str(), run_case,
                                             c, p.path)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    int bargc = static_cast<int>(rest.size());
    benchmark::Initialize(&bargc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
