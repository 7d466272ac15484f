// Each numeric kernel against the routine a user would otherwise call, on the
// same inputs (the "kernel" cases of bench/data/reference.txt):
//   exp_guarded    std::exp
//   scale_by_pow2  std::ldexp
//   log_gamma      std::lgamma and boost::math::lgamma
//   pow_guarded    std::pow
//   normal_cdf     boost::math::cdf of the standard normal
//   beta_ratio     boost::math::ibeta
//   hyper_cdf      boost::math::cdf of hypergeometric_distribution
// Every Boost routine twice: as a user gets it ("boost", which evaluates
// double arguments in long double) and with that promotion turned off
// ("boost_double"). When Rmath is built in, its routines beside them
// ("rmath"): lgammafn, pnorm, pbeta and phyper, and pbinom ("rmath_pbinom")
// where the beta ratio is a binomial tail.
// Run through tools/bench_table.py for the table of times and errors.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "bench_support.h"
#include "numeric/kernels.h"

namespace {

using bench::Case;
using bench::PeerPolicy;
using bench::PeerPolicyDouble;

double nan_value() { return std::nan(""); }

template <typename Policy>
void register_boost(Case const& c, char const* impl) {
    const std::string& f = c.function;
    if (f == "log_gamma") {
        bench::add(c, impl, [](double const* a, std::size_t) { return boost::math::lgamma(a[0], Policy()); });
    } else if (f == "normal_cdf") {
        bench::add(c, impl, [](double const* a, std::size_t) {
            const boost::math::normal_distribution<double, Policy> standard(0.0, 1.0);
            return boost::math::cdf(standard, a[0]);
        });
    } else if (f == "beta_ratio") {
        // a: x, a, b.
        bench::add(c, impl, [](double const* a, std::size_t) { return boost::math::ibeta(a[1], a[2], a[0], Policy()); });
    } else if (f == "hyper_cdf") {
        // a: N, K, n, x; Boost takes (defectives, sample size, lot size).
        bench::add(c, impl, [](double const* a, std::size_t) {
            const boost::math::hypergeometric_distribution<double, Policy> h(
                static_cast<unsigned>(a[1]), static_cast<unsigned>(a[2]), static_cast<unsigned>(a[0]));
            return boost::math::cdf(h, static_cast<unsigned>(a[3]));
        });
    }
}

#if TIRSOLEK_BENCH_RMATH
void register_rmath(Case const& c) {
    const std::string& f = c.function;
    if (f == "log_gamma") {
        bench::add(c, "rmath", [](double const* a, std::size_t) { return bench::rmath::functions.lgammafn(a[0]); });
    } else if (f == "normal_cdf") {
        bench::add(c, "rmath", [](double const* a, std::size_t) {
            return bench::rmath::functions.pnorm(a[0], 0.0, 1.0, 1, 0);
        });
    } else if (f == "beta_ratio") {
        // a: x, a, b.
        bench::add(c, "rmath", [](double const* a, std::size_t) {
            return bench::rmath::functions.pbeta(a[0], a[1], a[2], 1, 0);
        });
        // For whole a and b, I_x(a, b) is the binomial upper tail
        // P(X >= a) with a + b - 1 trials, what the models ask for; a user
        // of Rmath would call pbinom for it.
        bool whole = true;
        for (std::size_t i = 0; i < c.inputs(); ++i)
            whole = whole && std::floor(c.input(i)[1]) == c.input(i)[1] && std::floor(c.input(i)[2]) == c.input(i)[2];
        if (whole) {
            bench::add(c, "rmath_pbinom", [](double const* a, std::size_t) {
                return bench::rmath::functions.pbinom(a[1] - 1.0, (a[1] + a[2]) - 1.0, a[0], 0, 0);
            });
        }
    } else if (f == "hyper_cdf") {
        // a: N, K, n, x; Rmath takes (x, marked, unmarked, sample size).
        bench::add(c, "rmath", [](double const* a, std::size_t) {
            return bench::rmath::functions.phyper(a[3], a[1], a[0] - a[1], a[2], 1, 0);
        });
    }
}
#endif

void register_kernel(Case const& c) {
    const std::string& f = c.function;
    if (f == "exp") {
        bench::add(c, "ours", [](double const* a, std::size_t) { return exp_guarded(a[0]); });
        bench::add(c, "std", [](double const* a, std::size_t) { return std::exp(a[0]); });
    } else if (f == "scale_by_pow2") {
        bench::add(c, "ours", [](double const* a, std::size_t) {
            return scale_by_pow2(a[0], static_cast<std::int32_t>(a[1]));
        });
        bench::add(c, "std", [](double const* a, std::size_t) { return std::ldexp(a[0], static_cast<int>(a[1])); });
    } else if (f == "log_gamma") {
        bench::add(c, "ours", [](double const* a, std::size_t) { return log_gamma(a[0]); });
        bench::add(c, "std", [](double const* a, std::size_t) { return std::lgamma(a[0]); });
    } else if (f == "pow") {
        bench::add(c, "ours", [](double const* a, std::size_t) { return pow_guarded(a[0], a[1]); });
        bench::add(c, "std", [](double const* a, std::size_t) { return std::pow(a[0], a[1]); });
    } else if (f == "normal_cdf") {
        bench::add(c, "ours", [](double const* a, std::size_t) { return normal_cdf(a[0]); });
    } else if (f == "beta_ratio") {
        bench::add(c, "ours", [](double const* a, std::size_t) {
            double ratio;
            double density;
            return beta_ratio(a[0], a[1], a[2], &ratio, &density) == 0 ? ratio : nan_value();
        });
    } else if (f == "hyper_cdf") {
        bench::add(c, "ours", [](double const* a, std::size_t) {
            double out;
            return hyper_cdf(a[0], a[1], a[2], a[3], &out) == 0 ? out : nan_value();
        });
    } else {
        std::fprintf(stderr, "unknown kernel %s in case %s\n", f.c_str(), c.name.c_str());
        std::exit(2);
    }
    register_boost<PeerPolicy>(c, "boost");
    register_boost<PeerPolicyDouble>(c, "boost_double");
#if TIRSOLEK_BENCH_RMATH
    register_rmath(c);
#endif
}

void register_all() {
    for (Case const& c : bench::read_cases("kernel")) register_kernel(c);
}

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv, register_all); }
