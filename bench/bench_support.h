// Shared by the benchmarks against Boost.Math and Rmath: the committed inputs
// (bench/data/reference.txt), one registration helper that times an
// implementation over all inputs of a case, the argument frame for calls of
// probacc2_eval, the Boost policy, and a main that also writes every computed
// value, so that tools/bench_table.py can put the relative errors beside the
// times of the same run. The Rmath peer is built when the library was found
// (TIRSOLEK_BENCH_RMATH); see rmath_peer.h.
//
// Benchmark names are "<suite>/<case>/<implementation>"; one iteration
// evaluates every input of the case once, so the time per call is the time
// per iteration divided by the counter "inputs".
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/policies/policy.hpp>

#include "module/host_abi.h"
#include "module/module.h"
#include "probacc2_frame.h"
#if TIRSOLEK_BENCH_RMATH
#include "rmath_peer.h"
#endif

namespace bench {

// Boost.Math with every error reported through errno and a NaN result
// instead of an exception; everything else (the internal promotion of double
// to long double included) stays at Boost's defaults, as a user gets it.
using PeerPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::pole_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>,
    boost::math::policies::rounding_error<boost::math::policies::errno_on_error>,
    boost::math::policies::indeterminate_result_error<boost::math::policies::errno_on_error>>;

// The same with Boost's internal promotion of double to long double turned
// off: Boost's fastest double-precision configuration.
using PeerPolicyDouble = boost::math::policies::normalise<
    PeerPolicy, boost::math::policies::promote_double<false>, boost::math::policies::promote_float<false>>::type;

// One benchmark case: its inputs, argc doubles each, in file order.
struct Case {
    std::string suite;
    std::string name;
    std::string function;
    int argc = 0;
    std::vector<double> args;  // inputs() * argc values
    std::vector<double> references;  // one high-precision value per input, rounded
    std::size_t inputs() const { return argc == 0 ? 0 : args.size() / static_cast<std::size_t>(argc); }
    double const* input(std::size_t i) const { return args.data() + i * static_cast<std::size_t>(argc); }
};

// The cases of one suite, in file order. Exits with a message when the file
// is missing or malformed: a benchmark run without its inputs measures
// nothing.
inline std::vector<Case> read_cases(std::string const& suite) {
    const std::string path = std::string(TIRSOLEK_SOURCE_DIR) + "/bench/data/reference.txt";
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::vector<Case> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string s, name, function;
        int argc = 0;
        if (!(fields >> s >> name >> function >> argc) || argc < 1 || argc > 7) {
            std::fprintf(stderr, "malformed line in %s: %s\n", path.c_str(), line.c_str());
            std::exit(2);
        }
        if (s != suite) continue;
        if (cases.empty() || cases.back().name != name) {
            cases.push_back(Case{s, name, function, argc, {}, {}});
        }
        for (int i = 0; i < argc; ++i) {
            std::string field;
            fields >> field;
            cases.back().args.push_back(std::strtod(field.c_str(), nullptr));
        }
        std::string reference;
        fields >> reference;
        cases.back().references.push_back(std::strtod(reference.c_str(), nullptr));
    }
    return cases;
}

// Every value an implementation computes, written by main before timing,
// with the case's reference values for the peer check.
struct ValueRecord {
    std::string benchmark;
    std::vector<double> values;
    std::vector<double> references;
};

inline std::vector<ValueRecord>& value_records() {
    static std::vector<ValueRecord> records;
    return records;
}

// Registers "<suite>/<case>/<impl>", timing eval over every input of the
// case, and records eval's value for each input. eval: double(double const*
// args, std::size_t index), args the input's argc values, index its position
// in the case; a failure is reported as a NaN.
template <typename Eval>
void add(Case const& c, char const* impl, Eval eval) {
    const std::string name = c.suite + "/" + c.name + "/" + impl;
    ValueRecord record{name, {}, c.references};
    for (std::size_t i = 0; i < c.inputs(); ++i) record.values.push_back(eval(c.input(i), i));
    value_records().push_back(std::move(record));

    benchmark::RegisterBenchmark(name.c_str(), [c, eval](benchmark::State& state) {
        const std::size_t n = c.inputs();
        for (auto _ : state) {
            for (std::size_t i = 0; i < n; ++i) {
                double r = eval(c.input(i), i);
                benchmark::DoNotOptimize(r);
            }
        }
        state.counters["inputs"] = static_cast<double>(n);
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
    });
}

// ---- Calls of probacc2_eval -------------------------------------------------

// One frame per input of a PROBACC2 case, filled once: the host fills the
// frame, the benchmark times the evaluation routine.
struct FrameSet {
    std::vector<Frame> frames;
    explicit FrameSet(Case const& c) : frames(c.inputs()) {
        for (std::size_t i = 0; i < c.inputs(); ++i) frames[i].fill(c.input(i), c.argc);
    }
};

inline void add_probacc2(Case const& c) {
    // The frames live as long as the program; the registered lambda points at them.
    auto* set = new FrameSet(c);
    Frame* frames = set->frames.data();
    add(c, "ours", [frames](double const*, std::size_t i) {
        double result;
        const std::int32_t status = probacc2_eval(&frames[i].header, &result);
        return status == 0 ? result : __builtin_nan("");
    });
}

// ---- The same probability with Boost.Math ----------------------------------
//
// What a user without the module would write: the first-stage distribution
// function plus, for every count k with c1 < k < r1 inside the support of
// x1, the point probability of k times the second-stage distribution
// function at c2 - k, each from Boost's distributions, with the counts
// outside the supports settled by range tests (Boost refuses them).

template <typename Policy>
double peer_binomial(double c1, double r1, double c2, double n1, double n2, double p) {
    const boost::math::binomial_distribution<double, Policy> x1(n1, p);
    const boost::math::binomial_distribution<double, Policy> x2(n2, p);
    double P = c1 >= n1 ? 1.0 : boost::math::cdf(x1, c1);
    const double top = r1 - 1.0 < n1 ? r1 - 1.0 : n1;
    for (double k = c1 + 1.0; k <= top; k += 1.0) {
        const double x = c2 - k;
        if (x < 0.0) break;  // every later count is above c2 too
        const double q = x >= n2 ? 1.0 : boost::math::cdf(x2, x);
        P += boost::math::pdf(x1, k) * q;
    }
    return P;
}

// Boost's hypergeometric distribution takes unsigned defectives, sample size
// and lot size; the plans here are whole numbers below 2^32.
template <typename Policy>
double peer_lot_size(double c1, double r1, double c2, double n1, double n2, double D, double N) {
    using Hyper = boost::math::hypergeometric_distribution<double, Policy>;
    const auto u = [](double v) { return static_cast<unsigned>(v); };
    const Hyper x1(u(D), u(n1), u(N));
    const Hyper x2(u(D), u(n2), u(N));
    const double lo1 = n1 + D - N > 0.0 ? n1 + D - N : 0.0;
    const double hi1 = D < n1 ? D : n1;
    const double lo2 = n2 + D - N > 0.0 ? n2 + D - N : 0.0;
    const double hi2 = D < n2 ? D : n2;
    double P = c1 < lo1 ? 0.0 : c1 >= hi1 ? 1.0 : boost::math::cdf(x1, u(c1));
    const double bottom = c1 + 1.0 > lo1 ? c1 + 1.0 : lo1;
    const double top = r1 - 1.0 < hi1 ? r1 - 1.0 : hi1;
    for (double k = bottom; k <= top; k += 1.0) {
        const double x = c2 - k;
        if (x < lo2) break;
        const double q = x >= hi2 ? 1.0 : boost::math::cdf(x2, u(x));
        P += boost::math::pdf(x1, u(k)) * q;
    }
    return P;
}

template <typename Policy>
void add_probacc2_peer(Case const& c, char const* impl) {
    if (c.argc == 6) {
        add(c, impl, [](double const* a, std::size_t) { return peer_binomial<Policy>(a[0], a[1], a[2], a[3], a[4], a[5]); });
    } else {
        add(c, impl, [](double const* a, std::size_t) {
            return peer_lot_size<Policy>(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        });
    }
}

// Both Boost configurations: as a user gets it ("boost") and without the
// promotion to long double ("boost_double"); then Rmath ("rmath") when built.
inline void add_probacc2_peers(Case const& c) {
    add_probacc2_peer<PeerPolicy>(c, "boost");
    add_probacc2_peer<PeerPolicyDouble>(c, "boost_double");
#if TIRSOLEK_BENCH_RMATH
    if (c.argc == 6) {
        add(c, "rmath", [](double const* a, std::size_t) { return rmath::binomial(a[0], a[1], a[2], a[3], a[4], a[5]); });
    } else {
        add(c, "rmath", [](double const* a, std::size_t) {
            return rmath::lot_size(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        });
    }
#endif
}

// ---- Peer check -------------------------------------------------------------
//
// A peer is only worth timing if it computes the same quantity as we do (the
// same double-sampling sum, the same tail, the same parametrisation). On
// every input where our value is within 1e-11 of the reference (relative to
// max(1, |reference|)), each peer's value must be within 1e-10 of ours; the
// inputs where our own error is larger are left to the error columns of the
// table. Returns the number of disagreements, each reported on stderr.
inline int check_peers() {
    constexpr double ours_tolerance = 1e-11;
    constexpr double peer_tolerance = 1e-10;
    const auto scale = [](double v) { return std::fmax(1.0, std::fabs(v)); };
    int compared = 0;
    int disagreements = 0;
    for (auto const& ours : value_records()) {
        const std::string& name = ours.benchmark;
        if (name.size() < 5 || name.compare(name.size() - 5, 5, "/ours") != 0) continue;
        const std::string prefix = name.substr(0, name.size() - 4);
        for (auto const& peer : value_records()) {
            if (&peer == &ours || peer.benchmark.compare(0, prefix.size(), prefix) != 0 ||
                peer.benchmark.find('/', prefix.size()) != std::string::npos)
                continue;
            for (std::size_t i = 0; i < ours.values.size() && i < peer.values.size(); ++i) {
                const double ref = ours.references[i];
                const double v = ours.values[i];
                if (!(std::fabs(v - ref) <= ours_tolerance * scale(ref))) continue;
                ++compared;
                const double d = std::fabs(peer.values[i] - v);
                if (!(d <= peer_tolerance * scale(v))) {
                    ++disagreements;
                    std::fprintf(stderr, "peer check: %s input %zu: %.17g, ours %.17g (difference %.3g)\n",
                                 peer.benchmark.c_str(), i, peer.values[i], v, d);
                }
            }
        }
    }
    std::fprintf(stderr, "peer check: %d peer values compared with ours, %d further than %g\n", compared,
                 disagreements, peer_tolerance);
    return disagreements;
}

// ---- Main -------------------------------------------------------------------

// Google Benchmark's main with one extra flag, --values_out=FILE: every
// value computed by every registered implementation, one per line as
// "<benchmark> <input index> <hex float>", written before the timing starts.
// The peer check runs first; a disagreement ends the program (status 3)
// before any timing, since the peer would be timed on another quantity.
inline int run(int argc, char** argv, void (*register_all)()) {
    std::string values_out;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--values_out=", 13) == 0) {
            values_out = argv[i] + 13;
        } else {
            args.push_back(argv[i]);
        }
    }
    register_all();
    if (check_peers() != 0) return 3;
    if (!values_out.empty()) {
        FILE* f = std::fopen(values_out.c_str(), "w");
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", values_out.c_str());
            return 2;
        }
        for (auto const& r : value_records())
            for (std::size_t i = 0; i < r.values.size(); ++i)
                std::fprintf(f, "%s %zu %a\n", r.benchmark.c_str(), i, r.values[i]);
        std::fclose(f);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
