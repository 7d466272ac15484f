// Fuzz target: hyper_cdf.
//
// Input: four doubles (N, K, n, x) as in fuzz_support.h.
//
// Checked on every call with finite arguments (NaN arguments only have to
// return 0 or 1 without a sanitizer report):
//  - on the floored values, N outside [1, 2147483647], K or n outside
//    [0, N], or x outside [max(0, n + K - N), min(K, n)]: result 1 and
//    MISSING_VALUE; result 1 in no other case;
//  - x = min(K, n): exactly 1;
//  - otherwise a finite value in [-tol, 1 + tol], tol = 1e-11 + 1e-14 (N + 1)
//    ln(N + 2): the point probability comes from nine log-gamma values of
//    size up to N ln N, and the result is not clamped (see fuzz_probacc2);
//  - N <= 400: within 1e-12 of the distribution function summed in long
//    double from the exact term ratios;
//  - the call ends within the time bound.
#include <cmath>
#include <cstdint>

#include "fuzz_support.h"
#include "numeric/kernels.h"

namespace {

// P(X <= x) for populations small enough to sum every term.
long double exact_cdf(int N, int K, int n, int x) {
    const int lo = n + K - N > 0 ? n + K - N : 0;
    const int hi = K < n ? K : n;
    // Unnormalised terms from the ratio P(X = j + 1) / P(X = j).
    long double t = 1.0L, below = 0.0L, total = 0.0L;
    for (int j = lo; j <= hi; ++j) {
        total += t;
        if (j <= x) below += t;
        t *= static_cast<long double>(K - j) * (n - j) / ((j + 1.0L) * (N - K - n + j + 1.0L));
    }
    return below / total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::ByteReader in{data, size};
    double args[4];
    for (int i = 0; i < 4; ++i) args[i] = fuzz::draw_double(in, args, i);
    const fuzz::Inputs inputs{"hyper_cdf", {args[0], args[1], args[2], args[3]}, 4};

    double out = fuzz::from_bits(0x7FF4DEADBEEF0002ull);
    const fuzz::Clock clock;
    const std::int32_t status = hyper_cdf(args[0], args[1], args[2], args[3], &out);
    fuzz::check_time(inputs, clock);

    if (status != 0 && status != 1) fuzz::finding(inputs, "result %d", status);
    if (status == 1 && !fuzz::is_missing(out)) fuzz::finding(inputs, "result 1 without MISSING_VALUE");
    for (double v : args)
        if (std::isnan(v)) return 0;

    const double N = std::floor(args[0]), K = std::floor(args[1]), n = std::floor(args[2]), x = std::floor(args[3]);
    const double lo = n + (K - N) > 0.0 ? n + (K - N) : 0.0;
    const double hi = K < n ? K : n;
    const bool invalid = N <= 0.0 || N > 2147483647.0 || K < 0.0 || n < 0.0 || K > N || n > N || x < lo || x > hi;
    if (invalid) {
        if (status != 1) fuzz::finding(inputs, "invalid arguments gave result %d, out %.17g", status, out);
        return 0;
    }
    if (status != 0) fuzz::finding(inputs, "valid arguments gave result 1");
    if (x == hi) {
        if (out != 1.0) fuzz::finding(inputs, "top of the support gave %.17g, want 1", out);
        return 0;
    }
    const double tol = 1e-11 + 1e-14 * (N + 1.0) * std::log(N + 2.0);
    if (!(out >= -tol && out <= 1.0 + tol)) fuzz::finding(inputs, "%.17g outside [-%g, 1 + %g]", out, tol, tol);
    if (N <= 400.0) {
        const long double want =
            exact_cdf(static_cast<int>(N), static_cast<int>(K), static_cast<int>(n), static_cast<int>(x));
        if (!(std::fabs(static_cast<long double>(out) - want) <= 1e-12L))
            fuzz::finding(inputs, "%.17g, exact sum %.17Lg", out, want);
    }
    return 0;
}
