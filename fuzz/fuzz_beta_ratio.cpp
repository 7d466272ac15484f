// Fuzz target: beta_ratio.
//
// Input: three doubles (x, a, b) as in fuzz_support.h.
//
// Checked on every call (both outputs start out holding a NaN pattern, so
// that what is left untouched shows):
//  - the result is 0, 1 or -1;
//  - a or b above 2147483647: result 1 and neither output written; result 1
//    in no other case;
//  - x outside [0, 1], a <= 0 or b <= 0 (the parameters in range): result
//    -1 with ratio -1 and density 0;
//  - result -1 always comes with ratio -1 and density 0;
//  - result 0: ratio in [0, 1]; density not negative (+inf after a resumed
//    overflow exception, NaN only for a NaN argument); x = 0 gives ratio 0
//    and x = 1 ratio 1, both with density 0;
//  - the only exception raised is the exponential's overflow (0xC0000091),
//    and only for a < 1 or b < 1, where the density itself can overflow;
//  - whole a and b with a + b <= 2001: the ratio agrees with the binomial
//    tail P(X >= a), X binomial with a + b - 1 trials and probability x,
//    summed in long double, to 1e-12 + 1e-15 |L| ratio, L the log density
//    (the ratio carries the absolute error of L as a relative error);
//    for a parameter p < 1 the tolerance grows by 2^-51 / p, the rounding of
//    p + 1 in the small-parameter step (below about 1e-16, p + 1 rounds to 1
//    and the ratio carries no information; such parameters never come from
//    the binomial model, which passes a, b >= 1);
//  - x in [1/2, 1) (so that 1 - x is exact), a, b <= 5000 (no normal
//    fallback): I_x(a, b) + I_(1-x)(b, a) = 1 to the same tolerance;
//  - the call ends within the time bound (399 passes at most).
#include <cmath>
#include <cstdint>

#include "fuzz_support.h"
#include "numeric/kernels.h"

namespace {

constexpr double MAX_PARAMETER = 2147483647.0;
constexpr std::uint64_t UNTOUCHED_BITS = 0x7FF4DEADBEEF0001ull;

struct Outcome {
    std::int32_t status;
    double ratio;
    double density;
};

Outcome call(fuzz::Inputs const& inputs, double x, double a, double b) {
    Outcome o{0, fuzz::from_bits(UNTOUCHED_BITS), fuzz::from_bits(UNTOUCHED_BITS)};
    const fuzz::Clock clock;
    o.status = beta_ratio(x, a, b, &o.ratio, &o.density);
    fuzz::check_time(inputs, clock);
    return o;
}

// P(X >= a) for X binomial(a + b - 1, x), by summing the terms in long double.
long double binomial_tail(long double x, int a, int b) {
    const int n = a + b - 1;
    const long double lx = std::log(x);
    const long double l1x = std::log1p(-x);
    const long double gn = std::lgamma(static_cast<long double>(n) + 1.0L);
    long double sum = 0.0L;
    for (int j = a; j <= n; ++j) {
        const long double lt = gn - std::lgamma(j + 1.0L) - std::lgamma(n - j + 1.0L) + j * lx + (n - j) * l1x;
        sum += std::exp(lt);
    }
    return sum;
}

// The tolerance for a ratio near value: the absolute error of the log
// density, taken as a relative error; and for a parameter p below 1, the
// rounding of p + 1, whose difference from 1 (the divisor that links
// I_y(p, q) to I_y(p + 1, q)) carries a relative error of up to 2^-53 / p.
double tolerance(double x, double a, double b, double value) {
    const double L = std::fabs((a - 1.0) * std::log(x)) + std::fabs((b - 1.0) * std::log1p(-x)) +
                     std::fabs(std::lgamma(a)) + std::fabs(std::lgamma(b)) + std::fabs(std::lgamma(a + b));
    const double smallest = std::fmin(std::fmin(a, b), 1.0);
    return 1e-12 + 1e-15 * L * value + 4.0 * 0x1p-53 / smallest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::install_resuming_fpe_handler();
    fuzz::ByteReader in{data, size};
    double args[3];
    for (int i = 0; i < 3; ++i) args[i] = fuzz::draw_double(in, args, i);
    const double x = args[0], a = args[1], b = args[2];
    const fuzz::Inputs inputs{"beta_ratio", {x, a, b}, 3};

    fuzz::reset_raised();
    const Outcome o = call(inputs, x, a, b);

    if (o.status != 0 && o.status != 1 && o.status != -1) fuzz::finding(inputs, "result %d", o.status);
    const bool too_big = a > MAX_PARAMETER || b > MAX_PARAMETER;
    if (too_big || o.status == 1) {
        if (!too_big) fuzz::finding(inputs, "result 1 with both parameters in range");
        if (o.status != 1) fuzz::finding(inputs, "result %d for a parameter above 2147483647", o.status);
        if (fuzz::bits_of(o.ratio) != UNTOUCHED_BITS || fuzz::bits_of(o.density) != UNTOUCHED_BITS)
            fuzz::finding(inputs, "result 1 wrote an output");
        if (fuzz::g_raised_count != 0) fuzz::finding(inputs, "an exception was raised for result 1");
        return 0;
    }

    if (fuzz::g_raised_count != 0) {
        if (fuzz::g_raised_code != fuzz::EXCEPTION_FLT_OVERFLOW)
            fuzz::finding(inputs, "exception 0x%08x raised", static_cast<unsigned>(fuzz::g_raised_code));
        if (a >= 1.0 && b >= 1.0) fuzz::finding(inputs, "overflow exception with a, b >= 1");
    }

    const bool domain_error = x < 0.0 || x > 1.0 || a <= 0.0 || b <= 0.0;
    if (domain_error && o.status != -1) fuzz::finding(inputs, "domain error gave result %d", o.status);
    if (o.status == -1) {
        if (o.ratio != -1.0 || !fuzz::same_bits(o.density, 0.0))
            fuzz::finding(inputs, "result -1 with ratio %.17g, density %.17g", o.ratio, o.density);
        return 0;
    }

    if (!(o.ratio >= 0.0 && o.ratio <= 1.0)) fuzz::finding(inputs, "ratio %.17g outside [0, 1]", o.ratio);
    const bool any_nan = std::isnan(x) || std::isnan(a) || std::isnan(b);
    if (!any_nan && !(o.density >= 0.0)) fuzz::finding(inputs, "density %.17g", o.density);
    if (any_nan) return 0;
    if (x == 0.0 && (o.ratio != 0.0 || o.density != 0.0))
        fuzz::finding(inputs, "x = 0 gave ratio %.17g, density %.17g", o.ratio, o.density);
    if (x == 1.0 && (o.ratio != 1.0 || o.density != 0.0))
        fuzz::finding(inputs, "x = 1 gave ratio %.17g, density %.17g", o.ratio, o.density);
    if (x == 0.0 || x == 1.0 || fuzz::g_raised_count != 0) return 0;

    // Whole parameters: the binomial tail.
    if (a == std::floor(a) && b == std::floor(b) && a + b <= 2001.0) {
        const long double want = binomial_tail(x, static_cast<int>(a), static_cast<int>(b));
        const double tol = tolerance(x, a, b, o.ratio);
        if (!(std::fabs(static_cast<long double>(o.ratio) - want) <= tol))
            fuzz::finding(inputs, "ratio %.17g, binomial tail %.17Lg (tolerance %g)", o.ratio, want, tol);
    }

    // Symmetry.
    if (x >= 0.5 && a <= 5000.0 && b <= 5000.0) {
        const fuzz::Inputs mirrored{"beta_ratio", {1.0 - x, b, a}, 3};
        const Outcome m = call(mirrored, 1.0 - x, b, a);
        if (m.status == 0) {
            const double tol = tolerance(x, a, b, 1.0);
            if (!(std::fabs((o.ratio + m.ratio) - 1.0) <= tol))
                fuzz::finding(inputs, "I_x(a, b) = %.17g and I_(1-x)(b, a) = %.17g do not add up to 1", o.ratio,
                              m.ratio);
        }
    }
    return 0;
}
