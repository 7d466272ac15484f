// Fuzz target: the log-gamma family (log_gamma, stirling_tail, log1p_series,
// log_beta).
//
// Input: a selector byte (its value mod 4 picks the routine), then one or two
// doubles as in fuzz_support.h.
//
// log_gamma(x): -99.0 exactly for x <= 2.225073858507202e-308 (zero,
//   negatives, subnormals, DBL_MIN, -inf); 0.0 exactly within
//   1.110223024625157e-16 of 1 and 2; otherwise never below -0.1215 (the
//   minimum of ln Gamma), +inf where ln Gamma leaves the double range, and
//   within 2e-14 + 1e-15 |ln Gamma(x)| of the long double lgamma.
// stirling_tail(x), x >= 15: the tail 1/(12x) - 1/(360x^3) + ... of an
//   alternating series whose terms decrease there, so it lies between its
//   first two partial sums (to a few ulps).
// log1p_series(x), x > -1: within 1.2e-16 + 3e-16 |ln(1 + x)| of the long
//   double log1p (one rounding of 1 + x, one of the logarithm; the rational
//   form near 0 keeps two ulps).
// log_beta(a, b): 99.0 exactly when a <= 0 or b <= 0; symmetric to the bit;
//   for 1e-300 <= a, b <= 1e7 within 1e-13 (1 + |lgamma a| + |lgamma b| +
//   |lgamma(a + b)|) of the long double lgamma sum.
// NaN and infinite arguments outside these rules only have to return
// without a sanitizer report.
#include <cmath>
#include <cstdint>

#include "fuzz_support.h"
#include "numeric/kernels.h"

namespace {

constexpr double LOWER_LIMIT = 2.225073858507202e-308;
constexpr double UNIT_TOLERANCE = 1.110223024625157e-16;

void fuzz_log_gamma(double x) {
    const fuzz::Inputs inputs{"log_gamma", {x}, 1};
    const fuzz::Clock clock;
    const double r = log_gamma(x);
    fuzz::check_time(inputs, clock);
    if (x <= LOWER_LIMIT) {
        if (!fuzz::same_bits(r, -99.0)) fuzz::finding(inputs, "%.17g at or below the lower limit, want -99", r);
        return;
    }
    if (!std::isfinite(x)) return;
    if (std::fabs(x - 1.0) < UNIT_TOLERANCE || std::fabs(x - 2.0) < UNIT_TOLERANCE) {
        if (!fuzz::same_bits(r, 0.0)) fuzz::finding(inputs, "%.17g next to 1 or 2, want 0.0", r);
        return;
    }
    const long double want = std::lgamma(static_cast<long double>(x));
    if (want > DBL_MAX) {
        if (r != INFINITY) fuzz::finding(inputs, "%.17g where ln Gamma leaves the double range", r);
        return;
    }
    if (!(r >= -0.1215)) fuzz::finding(inputs, "%.17g below the minimum of ln Gamma", r);
    const long double err = std::fabs(static_cast<long double>(r) - want);
    if (!(err <= 2e-14L + 1e-15L * std::fabs(want)))
        fuzz::finding(inputs, "%.17g, lgamma gives %.17Lg (error %Lg)", r, want, err);
}

void fuzz_stirling_tail(double x) {
    const fuzz::Inputs inputs{"stirling_tail", {x}, 1};
    const double r = stirling_tail(x);
    if (!(x >= 15.0) || !std::isfinite(x)) return;
    const long double lx = x;
    const long double first = 1.0L / (12.0L * lx);
    const long double second = first - 1.0L / (360.0L * lx * lx * lx);
    // A few ulps, and the spacing of the subnormals once 1/(12x) is one.
    const long double slack = 8.0L * 0x1p-53L * first + 0x1p-1073L;
    if (!(r <= first + slack && r >= second - slack))
        fuzz::finding(inputs, "%.17g outside [%.17Lg, %.17Lg]", r, second, first);
}

void fuzz_log1p(double x) {
    const fuzz::Inputs inputs{"log1p_series", {x}, 1};
    const double r = log1p_series(x);
    if (!(x > -1.0) || !std::isfinite(x)) return;
    const long double want = std::log1p(static_cast<long double>(x));
    const long double err = std::fabs(static_cast<long double>(r) - want);
    if (!(err <= 1.2e-16L + 3e-16L * std::fabs(want)))
        fuzz::finding(inputs, "%.17g, log1p gives %.17Lg (error %Lg)", r, want, err);
}

void fuzz_log_beta(double a, double b) {
    const fuzz::Inputs inputs{"log_beta", {a, b}, 2};
    const fuzz::Clock clock;
    const double r = log_beta(a, b);
    const double swapped = log_beta(b, a);
    fuzz::check_time(inputs, clock);
    if (a <= 0.0 || b <= 0.0) {
        if (!fuzz::same_bits(r, 99.0)) fuzz::finding(inputs, "%.17g for a non-positive argument, want 99", r);
        return;
    }
    if (std::isnan(a) || std::isnan(b)) return;
    if (!fuzz::same_bits(r, swapped)) fuzz::finding(inputs, "not symmetric: %.17g and %.17g", r, swapped);
    if (!(a >= 1e-300 && b >= 1e-300 && a <= 1e7 && b <= 1e7)) return;
    const long double ga = std::lgamma(static_cast<long double>(a));
    const long double gb = std::lgamma(static_cast<long double>(b));
    const long double gab = std::lgamma(static_cast<long double>(a) + static_cast<long double>(b));
    const long double want = (ga + gb) - gab;
    const long double bound = 1e-13L * (1.0L + std::fabs(ga) + std::fabs(gb) + std::fabs(gab));
    const long double err = std::fabs(static_cast<long double>(r) - want);
    if (!(err <= bound)) fuzz::finding(inputs, "%.17g, lgamma sum gives %.17Lg (error %Lg)", r, want, err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::ByteReader in{data, size};
    const std::uint8_t selector = in.u8();
    double args[2];
    args[0] = fuzz::draw_double(in, args, 0);
    switch (selector % 4) {
    case 0: fuzz_log_gamma(args[0]); break;
    case 1: fuzz_stirling_tail(args[0]); break;
    case 2: fuzz_log1p(args[0]); break;
    default:
        args[1] = fuzz::draw_double(in, args, 1);
        fuzz_log_beta(args[0], args[1]);
        break;
    }
    return 0;
}
