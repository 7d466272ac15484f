// Adversarial timing: searches the input space for the slowest calls and
// reports them, then times the slowest of each family with Google Benchmark.
//
// Families:
//  binomial_walk  six-argument plans whose walk over first-sample counts is
//                 as long as it can be and needs beta_ratio at every count,
//                 with both parameters in the millions or more (so its
//                 continued fraction runs all 399 passes and falls back on
//                 the normal approximation);
//  lot_walk       seven-argument plans of the same kind with hyper_cdf at
//                 every count, each of its summations as long as the spread
//                 of the second sample allows;
//  huge_values    plans built from values next to 2^31, 2^32, 2^53 and
//                 beyond, which validation passes;
//  hyper_cdf      the kernel alone, lots up to 2147483647;
//  beta_ratio     the kernel alone, parameters up to 2147483647.
//
// The walks cost about (spread of x1) x (cost of one second stage), so they
// grow with the sample sizes. Their shapes (proportion or defectives per
// item, sample sizes per lot, where c1, r1 and c2 lie in units of the
// spread) are searched at a reduced scale, where a call takes milliseconds,
// by random sampling and then hill climbing on the slowest; the slowest
// shapes are then rebuilt at full scale (sizes up to 2147483647) and timed
// once each. The kernels are searched at full scale directly.
//
// Usage: bench_adversarial [--search-seconds=S] [--confirm=K] [benchmark flags]
//   S: search time per family (default 10); K: shapes per walk family
//   rebuilt at full scale (default 2). Afterwards the slowest input of each
//   family (and the committed slow cases below) run as benchmarks, one
//   iteration each for calls above 0.1 s.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "host/argument_text.h"
#include "module/module.h"
#include "numeric/kernels.h"
#include "probacc2_frame.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---- Timing one call ----------------------------------------------------------

using bench::Frame;

struct Result {
    std::int32_t status = 0;
    double value = 0.0;
};

Result call_probacc2(std::vector<double> const& args) {
    Frame f(args);
    Result r;
    r.status = probacc2_eval(f.frame(), &r.value);
    return r;
}

Result call_hyper(std::vector<double> const& a) {
    Result r;
    r.status = hyper_cdf(a[0], a[1], a[2], a[3], &r.value);
    return r;
}

Result call_beta(std::vector<double> const& a) {
    Result r;
    double density = 0.0;
    r.status = beta_ratio(a[0], a[1], a[2], &r.value, &density);
    return r;
}

// The median time of reps calls, in seconds; a first call above 0.05 s is
// taken as it is.
double time_calls(std::function<Result(std::vector<double> const&)> const& f, std::vector<double> const& args,
                  int reps, Result* out) {
    std::vector<double> times;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = Clock::now();
        *out = f(args);  // the result is printed, so the call is not optimised away
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        if (times.back() > 0.05) break;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// ---- Candidates and the record of the slowest ------------------------------------

struct Candidate {
    std::vector<double> shape;  // family-specific parameters
    std::vector<double> args;   // the call built from them
    double seconds = 0.0;
    Result result;
};

void keep_slowest(std::vector<Candidate>& top, Candidate const& c, std::size_t keep) {
    top.push_back(c);
    std::sort(top.begin(), top.end(), [](Candidate const& a, Candidate const& b) { return a.seconds > b.seconds; });
    if (top.size() > keep) top.resize(keep);
}

struct Family {
    std::string name;
    std::function<Result(std::vector<double> const&)> call;
    int reps;  // repetitions per timing during the search
    std::function<std::vector<double>(std::mt19937_64&)> random_shape;
    std::function<std::vector<double>(std::vector<double> const&, std::mt19937_64&)> mutate;
    std::function<std::vector<double>(std::vector<double> const&, bool full)> build;  // shape to arguments
    bool scaled;  // searched at reduced scale, then rebuilt at full scale
    std::vector<std::vector<double>> seeds;  // shapes the search starts from
};

double uniform(std::mt19937_64& g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }

double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Relative and additive jitter of one shape parameter.
std::vector<double> jitter(std::vector<double> s, std::mt19937_64& g, std::vector<double> const& step,
                           std::vector<double> const& lo, std::vector<double> const& hi) {
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, s.size() - 1)(g);
    s[i] = clampd(s[i] + step[i] * std::normal_distribution<double>(0.0, 1.0)(g), lo[i], hi[i]);
    return s;
}

constexpr double LARGEST = 2147483647.0;

// Binomial shape: p, n1/scale, z1 (c1 below the mode, in spreads), zr (r1
// above the mode, in spreads; above 40 means r1 = 1e15), n2/scale, z2 (c2
// minus the sum of the modes, in spreads).
std::vector<double> binomial_args(std::vector<double> const& s, bool full) {
    const double scale = full ? LARGEST : 16777216.0;
    const double p = s[0];
    const double n1 = std::floor(clampd(s[1], 1e-6, 1.0) * scale) + 1.0;
    const double n2 = std::floor(clampd(s[4], 1e-6, 1.0) * scale) + 1.0;
    const double mode1 = std::floor((n1 + 1.0) * p);
    const double sd1 = std::sqrt(n1 * p * (1.0 - p)) + 1.0;
    const double sd = std::sqrt(n1 * p * (1.0 - p) + n2 * p * (1.0 - p)) + 1.0;
    const double c1 = clampd(std::floor(mode1 - s[2] * sd1), 0.0, n1 - 1.0);
    const double r1 = s[3] > 40.0 ? 1e15 : std::max(c1 + 2.0, std::floor(mode1 + s[3] * sd1));
    const double c2 = std::max(c1 + 1.0, std::floor(mode1 + n2 * p + s[5] * sd));
    return {c1, r1, c2, n1, n2, p};
}

// Lot shape: D/N, n1/N, n2/N (scaled so that n1 + n2 <= N), z1, zr, z2.
std::vector<double> lot_args(std::vector<double> const& s, bool full) {
    const double N = full ? LARGEST : 1048576.0;
    const double fd = clampd(s[0], 1e-6, 1.0 - 1e-6);
    double f1 = clampd(s[1], 1e-6, 1.0), f2 = clampd(s[2], 1e-6, 1.0);
    if (f1 + f2 > 1.0) {
        const double t = f1 + f2;
        f1 /= t;
        f2 /= t;
    }
    const double D = std::floor(fd * N);
    const double n1 = std::max(1.0, std::floor(f1 * N));
    const double n2 = std::max(1.0, std::min(std::floor(f2 * N), N - n1));
    auto spread = [&](double n) { return std::sqrt(n * fd * (1.0 - fd) * (N - n) / (N - 1.0)) + 1.0; };
    const double mode1 = std::floor((n1 + 1.0) * (D + 1.0) / (N + 2.0));
    const double mode2 = std::floor((n2 + 1.0) * (D + 1.0) / (N + 2.0));
    const double sd1 = spread(n1);
    const double sd = std::sqrt(sd1 * sd1 + spread(n2) * spread(n2));
    const double c1 = std::max(0.0, std::floor(mode1 - s[3] * sd1));
    const double r1 = s[4] > 40.0 ? 1e15 : std::max(c1 + 2.0, std::floor(mode1 + s[4] * sd1));
    const double c2 = std::max(c1 + 1.0, std::floor(mode1 + mode2 + s[5] * sd));
    return {c1, r1, c2, n1, n2, D, N};
}

// Huge values: each argument an index into a list of large magnitudes.
const std::vector<double> HUGE_VALUES = {0.0, 1.0, 2.0, 1e3, 1e6, 1e9, 2147483646.0, 2147483647.0, 2147483648.0,
                                         3e9, 4294967295.0, 4294967296.0, 9007199254740991.0, 9007199254740992.0,
                                         9007199254740994.0, 0x1p60, 1e18, 1e100, 1e300, 1.7976931348623157e308};

std::vector<double> huge_args(std::vector<double> const& s, bool) {
    std::vector<double> a;
    const int count = s[0] < 0.5 ? 6 : 7;
    for (int i = 1; i <= count; ++i) a.push_back(HUGE_VALUES[static_cast<std::size_t>(s[i]) % HUGE_VALUES.size()]);
    if (count == 6) a[5] = s[8];  // p
    // Keep the plan checks satisfied where the values allow it.
    a[1] = std::max(a[1], a[0] + 2.0);
    a[2] = std::max(a[2], a[0] + 1.0);
    a[3] = std::max(a[3], 1.0);
    a[4] = std::max(a[4], 1.0);
    if (count == 7) a[6] = std::max({a[6], a[3] + a[4], a[5]});
    return a;
}

// hyper_cdf shape: N/LARGEST, K/N, n/N, z (x below the mode, in spreads).
std::vector<double> hyper_args(std::vector<double> const& s, bool) {
    const double N = std::max(1.0, std::floor(clampd(s[0], 0.0, 1.0) * LARGEST));
    const double K = std::floor(clampd(s[1], 0.0, 1.0) * N);
    const double n = std::floor(clampd(s[2], 0.0, 1.0) * N);
    const double mode = std::floor((n + 1.0) * (K + 1.0) / (N + 2.0));
    const double sd = std::sqrt(n * (K / N) * (1.0 - K / N) * (N - n) / std::max(1.0, N - 1.0)) + 1.0;
    const double lo = std::max(0.0, n + K - N);
    const double hi = std::min(K, n);
    return {N, K, n, clampd(std::floor(mode - s[3] * sd), lo, hi)};
}

// beta_ratio shape: log2 a, log2 b, z (x from the mean, in spreads).
std::vector<double> beta_args(std::vector<double> const& s, bool) {
    const double a = std::min(LARGEST, std::floor(std::exp2(s[0])));
    const double b = std::min(LARGEST, std::floor(std::exp2(s[1])));
    const double mean = a / (a + b);
    const double sd = std::sqrt(a * b / ((a + b) * (a + b) * (a + b + 1.0)));
    return {clampd(mean + s[2] * sd, 1e-300, 1.0 - 1e-16), a, b};
}

std::vector<Family> families() {
    std::vector<Family> f;
    f.push_back({"binomial_walk", call_probacc2, 1,
                 [](std::mt19937_64& g) {
                     const double p = g() % 2 ? uniform(g, 0.02, 0.98) : std::exp(uniform(g, std::log(1e-6), 0.0));
                     return std::vector<double>{clampd(p, 1e-9, 1.0 - 1e-9), uniform(g, 0.05, 1.0), uniform(g, -2, 12),
                                                uniform(g, 0, 45), uniform(g, 0.05, 1.0), uniform(g, -12, 12)};
                 },
                 [](std::vector<double> const& s, std::mt19937_64& g) {
                     return jitter(s, g, {0.05, 0.1, 1.0, 3.0, 0.1, 1.0}, {1e-9, 1e-6, -2, 0, 1e-6, -12},
                                   {1.0 - 1e-9, 1, 12, 45, 1, 12});
                 },
                 binomial_args, true,
                 // p = 1/2 (the widest spread), both samples at the largest
                 // size, c1 far below the mode, no first rejection, c2 at the
                 // middle of the second stage
                 {{0.5, 1.0, 7.5, 45, 1.0, 0.0}, {0.5, 1.0, 0.0, 45, 1.0, 0.0}}});
    f.push_back({"lot_walk", call_probacc2, 1,
                 [](std::mt19937_64& g) {
                     return std::vector<double>{uniform(g, 0.01, 0.99), uniform(g, 0.01, 0.9), uniform(g, 0.01, 0.9),
                                                uniform(g, -2, 12), uniform(g, 0, 45), uniform(g, -12, 12)};
                 },
                 [](std::vector<double> const& s, std::mt19937_64& g) {
                     return jitter(s, g, {0.05, 0.05, 0.05, 1.0, 3.0, 1.0}, {1e-6, 1e-6, 1e-6, -2, 0, -12},
                                   {1.0 - 1e-6, 1, 1, 12, 45, 12});
                 },
                 lot_args, true,
                 {{0.5, 0.5, 0.5, 7.5, 45, 0.0}, {0.5, 0.25, 0.25, 7.5, 45, 0.0}}});
    f.push_back({"huge_values", call_probacc2, 3,
                 [](std::mt19937_64& g) {
                     std::vector<double> s{static_cast<double>(g() % 2)};
                     for (int i = 0; i < 7; ++i) s.push_back(static_cast<double>(g() % HUGE_VALUES.size()));
                     s.push_back(g() % 2 ? 0.5 : uniform(g, 0.0, 1.0));
                     return s;
                 },
                 [](std::vector<double> s, std::mt19937_64& g) {
                     s[1 + g() % 7] = static_cast<double>(g() % HUGE_VALUES.size());
                     return s;
                 },
                 huge_args, false, {}});
    f.push_back({"hyper_cdf", call_hyper, 5,
                 [](std::mt19937_64& g) {
                     return std::vector<double>{uniform(g, 0.5, 1.0), uniform(g, 0.0, 1.0), uniform(g, 0.0, 1.0),
                                                uniform(g, -3, 12)};
                 },
                 [](std::vector<double> const& s, std::mt19937_64& g) {
                     return jitter(s, g, {0.02, 0.05, 0.05, 1.0}, {0, 0, 0, -3}, {1, 1, 1, 12});
                 },
                 hyper_args, false, {{1.0, 0.5, 0.5, 0.0}}});
    f.push_back({"beta_ratio", call_beta, 31,
                 [](std::mt19937_64& g) {
                     return std::vector<double>{uniform(g, 0, 31), uniform(g, 0, 31), uniform(g, -10, 10)};
                 },
                 [](std::vector<double> const& s, std::mt19937_64& g) {
                     return jitter(s, g, {1.0, 1.0, 1.0}, {0, 0, -10}, {31, 31, 10});
                 },
                 beta_args, false, {{31, 31, 0.0}}});
    return f;
}

Candidate evaluate(Family const& fam, std::vector<double> const& shape, bool full) {
    Candidate c;
    c.shape = shape;
    c.args = fam.build(shape, full);
    c.seconds = time_calls(fam.call, c.args, fam.reps, &c.result);
    return c;
}

// The family's seed shapes, random sampling for the first third of the
// budget, hill climbing from the slowest for the rest.
std::vector<Candidate> search(Family const& fam, double budget, std::mt19937_64& g) {
    std::vector<Candidate> top;
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    for (std::vector<double> const& shape : fam.seeds) keep_slowest(top, evaluate(fam, shape, false), 8);
    while (elapsed() < budget / 3.0 || top.empty()) keep_slowest(top, evaluate(fam, fam.random_shape(g), false), 8);
    while (elapsed() < budget) {
        Candidate const& parent = top[g() % std::min<std::size_t>(top.size(), 3)];
        keep_slowest(top, evaluate(fam, fam.mutate(parent.shape, g), false), 8);
    }
    return top;
}

void print_table(std::string const& title, std::vector<Candidate> const& list) {
    std::printf("\n%s\n", title.c_str());
    for (Candidate const& c : list)
        std::printf("  %12.6f s  status %6d  value %-22.17g %s\n", c.seconds, c.result.status, c.result.value,
                    refhost::argument_text(c.args).c_str());
    std::fflush(stdout);
}

// Inputs found slow before, timed on every run so that a change shows.
struct Known {
    char const* name;
    std::vector<double> args;
};
const std::vector<Known> KNOWN_SLOW = {
    {"known_binomial_walk", {235443201, 2147483539, 2147483539, 2147483549, 2147483456, 0.5}},
    {"known_binomial_walk_2", {0, 2147483647, 2147483646, 2147483647, 2147483647, 0.49999999722799804}},
    {"known_lot_walk", {268000000, 2147483647, 536870911, 536870911, 536870911, 1073741823, 2147483647}},
};

void run_probacc2(benchmark::State& state, std::vector<double> args) {
    Frame f(args);
    double result = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(probacc2_eval(f.frame(), &result));
        benchmark::DoNotOptimize(result);
    }
}

void run_kernel(benchmark::State& state, std::function<Result(std::vector<double> const&)> call,
                std::vector<double> args) {
    for (auto _ : state) benchmark::DoNotOptimize(call(args).value);
}

}  // namespace

int main(int argc, char** argv) {
    double budget = 10.0;
    int confirm = 2;
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--search-seconds=", 17) == 0) budget = std::atof(argv[i] + 17);
        else if (std::strncmp(argv[i], "--confirm=", 10) == 0) confirm = std::atoi(argv[i] + 10);
        else rest.push_back(argv[i]);
    }

    std::mt19937_64 g(20251222);
    std::printf("Adversarial search: %.0f s per family; slowest inputs first\n", budget);
    for (Family const& fam : families()) {
        std::vector<Candidate> top = search(fam, budget, g);
        if (!fam.scaled) {
            print_table(fam.name + " (full scale)", top);
            const Candidate& c = top.front();
            if (c.seconds > 0.1) {
                benchmark::RegisterBenchmark((fam.name + "/slowest").c_str(), run_kernel, fam.call, c.args)
                    ->Iterations(1)->Unit(benchmark::kMillisecond);
            } else {
                benchmark::RegisterBenchmark((fam.name + "/slowest").c_str(), run_kernel, fam.call, c.args)
                    ->Unit(benchmark::kMicrosecond);
            }
            continue;
        }
        print_table(fam.name + " (reduced scale)", top);
        std::vector<Candidate> full;
        for (int k = 0; k < confirm && k < static_cast<int>(top.size()); ++k) {
            Candidate c = evaluate(fam, top[k].shape, true);
            keep_slowest(full, c, static_cast<std::size_t>(confirm));
        }
        print_table(fam.name + " (the slowest shapes at full scale)", full);
        if (!full.empty())
            benchmark::RegisterBenchmark((fam.name + "/slowest").c_str(), run_probacc2, full.front().args)
                ->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    for (Known const& k : KNOWN_SLOW)
        benchmark::RegisterBenchmark(k.name, run_probacc2, k.args)->Iterations(1)->Unit(benchmark::kMillisecond);

    std::printf("\n");
    std::fflush(stdout);
    int bargc = static_cast<int>(rest.size());
    benchmark::Initialize(&bargc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
