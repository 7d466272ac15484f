// Mixed plans: PROBACC2 on a few thousand different realistic plans of one
// kind, every iteration evaluating the next plan in turn, on the default
// kernel path (the widest lanes) and on the reference path (every kernel one
// call at a time) side by side in one run.
//
// Why: the other programs time the same few plans again and again, which
// lets the branch predictors and caches learn each plan, and that favours
// the lanes. A list of plans as an inspection department evaluates it
// changes plan at every call, so the decision which calls take which path
// (and how short walks are handled) is measured here. The time per call is
// the time per iteration (counter "inputs" is 1).
//
// Mixes (4096 plans each, from a fixed seed, the same on every machine):
//   lot_size/batch    the lot-size rows of bench/batch_throughput.py: sample
//                     sizes 8 to 500, lots 500 to 10000, D up to a twentieth
//                     of the lot, short walks
//   lot_size/small    samples 8 to 50, lots 100 to 500, along each plan's
//                     operating characteristic
//   lot_size/typical  samples 50 to 500, lots 1000 to 10^6, likewise
//   binomial/batch    the binomial rows of bench/batch_throughput.py
//   binomial/small    samples 8 to 50, p along the operating characteristic
//   binomial/typical  samples 50 to 500, likewise
// Before timing, every plan's status and bits are compared between the
// paths; a difference stops the program. Flags: Google Benchmark's, and
// --values_out=FILE (as in the other programs; nothing is written to it
// but an empty file, the values are checked here).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "numeric/kernel_lanes.h"
#include "probacc2/probacc2.h"
#include "tests/splitmix64.h"

namespace {

constexpr int PLANS = 4096;  // a power of two: the next plan is i & (PLANS - 1)

// A seeded generator whose sequence is the same everywhere (splitmix64).
struct Random {
    std::uint64_t state;
    std::uint64_t next() { return splitmix64_next(&state); }
    // A whole number in [lo, hi].
    double between(int lo, int hi) { return lo + static_cast<double>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    // A number in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    template <typename T, std::size_t N>
    T pick(T const (&values)[N]) {
        return values[next() % N];
    }
};

const double SMALL_SAMPLES[] = {8, 13, 20, 32, 50};
const double TYPICAL_SAMPLES[] = {50, 80, 125, 200, 315, 500};
const double BATCH_SAMPLES[] = {8, 13, 20, 32, 50, 80, 125, 200, 315, 500};
const double BATCH_LOTS[] = {500, 1000, 2000, 5000, 10000};
const double SMALL_LOTS[] = {100, 200, 500};
const double TYPICAL_LOTS[] = {1000, 2000, 5000, 10000, 100000, 1000000};

using Plan = std::vector<double>;  // 6 or 7 argument values

// c1, r1, c2 for a sample of n1: c1 up to top, r1 and c2 a few above it.
void acceptance_numbers(Random* rng, int top, Plan* plan) {
    const double c1 = rng->between(0, top);
    plan->push_back(c1);
    plan->push_back(c1 + rng->between(2, 5));
    plan->push_back(c1 + rng->between(1, 6 + top / 2));
}

// A fraction defective along the plan's operating characteristic: the
// expected first-sample count from 0 to twice c2 + 1, at most 0.5.
double along_curve(Random* rng, double c2, double n1) {
    const double f = rng->unit() * 2.0 * (c2 + 1.0) / n1;
    return f < 0.5 ? f : 0.5;
}

std::vector<Plan> batch_rows(bool lot_size, std::uint64_t seed) {
    Random rng{seed};
    std::vector<Plan> plans;
    while (plans.size() < PLANS) {
        Plan plan;
        const double n1 = rng.pick(BATCH_SAMPLES);
        const double n2 = rng.next() % 2 ? n1 : 2.0 * n1;
        acceptance_numbers(&rng, 5, &plan);
        plan[2] = plan[0] + rng.between(1, 6);
        plan.push_back(n1);
        plan.push_back(n2);
        if (lot_size) {
            const double lot = std::max(rng.pick(BATCH_LOTS), n1 + n2);
            plan.push_back(rng.between(0, static_cast<int>(lot) / 20));
            plan.push_back(lot);
        } else {
            plan.push_back(rng.between(0, 1000) / 10000.0);
        }
        plans.push_back(plan);
    }
    return plans;
}

std::vector<Plan> curve_plans(bool lot_size, double const* samples, int sample_count, double const* lots,
                              int lot_count, std::uint64_t seed) {
    Random rng{seed};
    std::vector<Plan> plans;
    while (plans.size() < PLANS) {
        Plan plan;
        const double n1 = samples[rng.next() % static_cast<std::uint64_t>(sample_count)];
        const double n2 = rng.next() % 2 ? n1 : 2.0 * n1;
        acceptance_numbers(&rng, static_cast<int>(n1) / 40 + 1, &plan);
        plan.push_back(n1);
        plan.push_back(n2);
        const double f = along_curve(&rng, plan[2], n1);
        if (lot_size) {
            const double lot = std::max(lots[rng.next() % static_cast<std::uint64_t>(lot_count)], 2.0 * (n1 + n2));
            plan.push_back(std::floor(f * lot));
            plan.push_back(lot);
        } else {
            plan.push_back(std::round(f * 10000.0) / 10000.0);
        }
        plans.push_back(plan);
    }
    return plans;
}

struct Mix {
    std::string name;
    std::vector<Plan> plans;
};

std::vector<Mix> mixes() {
    return {
        {"lot_size/batch", batch_rows(true, 12)},
        {"lot_size/small", curve_plans(true, SMALL_SAMPLES, 5, SMALL_LOTS, 3, 13)},
        {"lot_size/typical", curve_plans(true, TYPICAL_SAMPLES, 6, TYPICAL_LOTS, 6, 14)},
        {"binomial/batch", batch_rows(false, 15)},
        {"binomial/small", curve_plans(false, SMALL_SAMPLES, 5, nullptr, 0, 16)},
        {"binomial/typical", curve_plans(false, TYPICAL_SAMPLES, 6, nullptr, 0, 17)},
    };
}

void check_same(Mix const& mix, KernelPath path) {
    for (Plan const& plan : mix.plans) {
        const int argc = static_cast<int>(plan.size());
        const Probacc2Outcome want = evaluate_probacc2_on(plan.data(), argc, KernelPath::Reference);
        const Probacc2Outcome got = evaluate_probacc2_on(plan.data(), argc, path);
        if (got.status != want.status || std::memcmp(&got.value, &want.value, sizeof got.value) != 0) {
            std::fprintf(stderr, "%s: a plan gives status %d value %.17g on the lanes, %d %.17g on the reference\n",
                         mix.name.c_str(), got.status, got.value, want.status, want.value);
            std::exit(1);
        }
    }
}

void run_mix(benchmark::State& state, Mix const* mix, KernelPath path) {
    std::vector<Plan> const& plans = mix->plans;
    const int argc = static_cast<int>(plans[0].size());
    unsigned i = 0;
    for (auto _ : state) {
        const Probacc2Outcome outcome = evaluate_probacc2_on(plans[i & (PLANS - 1)].data(), argc, path);
        benchmark::DoNotOptimize(outcome);
        ++i;
    }
    state.counters["inputs"] = 1.0;
}

// On a shared machine the fastest repetition is the steadiest figure.
double fastest(std::vector<double> const& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--values_out=", 13) == 0) {
            FILE* f = std::fopen(argv[i] + 13, "w");
            if (f == nullptr) {
                std::fprintf(stderr, "cannot write %s\n", argv[i] + 13);
                return 2;
            }
            std::fclose(f);
        } else {
            rest.push_back(argv[i]);
        }
    }
    const KernelPath lanes = default_kernel_path();
    static const std::vector<Mix> all = mixes();
    for (Mix const& mix : all) {
        check_same(mix, lanes);
        benchmark::RegisterBenchmark(("mixed/" + mix.name + "/lanes").c_str(), run_mix, &mix, lanes)
            ->ComputeStatistics("min", fastest);
        benchmark::RegisterBenchmark(("mixed/" + mix.name + "/reference").c_str(), run_mix, &mix,
                                     KernelPath::Reference)
            ->ComputeStatistics("min", fastest);
    }
    int bargc = static_cast<int>(rest.size());
    benchmark::Initialize(&bargc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(bargc, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
