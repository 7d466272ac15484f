// The Rmath peer of the benchmarks: R's standalone mathematics library
// (libRmath, built with MATHLIB_STANDALONE) as a user of it would call it.
// Only bench/rmath_peer.cpp includes Rmath.h, whose macros (pnorm, dnorm,
// beta, the M_ constants) would otherwise reach Boost's headers and ours.
//
// The kernels are reached through a table of pointers to the library's own
// functions, so a timed call is one indirect call into the shared library,
// as a call through the dynamic linker's table would be. The double-sampling
// sums live in rmath_peer.cpp and call the library directly.
#pragma once

namespace bench::rmath {

struct Functions {
    double (*lgammafn)(double x);
    double (*pbeta)(double x, double a, double b, int lower_tail, int log_p);
    double (*pnorm)(double x, double mu, double sigma, int lower_tail, int log_p);
    double (*phyper)(double x, double r, double b, double n, int lower_tail, int log_p);
    double (*dhyper)(double x, double r, double b, double n, int give_log);
    double (*pbinom)(double x, double n, double p, int lower_tail, int log_p);
    double (*dbinom)(double x, double n, double p, int give_log);
};

extern const Functions functions;

// The double-sampling acceptance probability
//   Prob(x1 <= c1) + sum over c1 < k < r1 of Prob(x1 = k) Prob(x2 <= c2 - k)
// with pbinom/dbinom (binomial model) or phyper/dhyper (lot-size model, D
// defectives in a lot of N). The counts are those of the Boost peer: k
// inside the support of x1, the loop ending at the first count whose second
// stage is below the support of x2 (every later one is 0 too). The library
// settles the stages outside the supports itself (0 or 1), so the calls
// need no range tests.
double binomial(double c1, double r1, double c2, double n1, double n2, double p);
double lot_size(double c1, double r1, double c2, double n1, double n2, double D, double N);

}  // namespace bench::rmath
