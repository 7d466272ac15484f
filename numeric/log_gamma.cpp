// log_gamma: ln Gamma(x) for x > 0.
//
// Method:
//   - x >= 15: Stirling's series, (ln(2 pi)/2 - x) + (x - 1/2) ln x plus
//     stirling_tail(x).
//   - below 15: the recurrence Gamma(x + 1) = x Gamma(x) takes x to y in
//     [1, 2] with a factor f (divisions for x < 1, products for x > 2), so
//     ln Gamma(x) = ln f + ln Gamma(y); ln Gamma(y) comes from one of two
//     rational approximations, t A(t) / (1 + t B(t)) with A of degree 6 and B
//     of degree 5: about 1 (t = y - 1) for y < 1.5 and about 2 (t = y - 2)
//     from 1.5 up (A1(0) = -gamma and A2(0) = 1 - gamma, the derivatives of
//     ln Gamma at 1 and 2, so the forms vanish there to first order).
//   - Half-integers (1/2, 3/2, ...) take ln f + ln Gamma(3/2) directly.
//   Polynomials by Horner's rule from the highest coefficient.
//
// Accuracy: within about 1e-14 absolute below 15, a few parts in 1e16
// relative from 15 up.
//
// Special cases:
//   - x <= 2.225073858507202e-308 (zero, negative, subnormal and DBL_MIN
//     itself): the sentinel -99.0; ln Gamma on x > 0 never falls below
//     -0.1215, so the sentinel cannot be mistaken for a value.
//   - x within 1.110223024625157e-16 of 1 or 2: exactly 0.0.
//   - x above about 2.5e305 gives +inf by IEEE arithmetic; NaN gives NaN.
#include <cmath>
#include <cstdint>

#include "numeric/kernels.h"

namespace {

struct LogGammaConstants {
    double lower_limit;       // one ulp above DBL_MIN
    double unit_tolerance;    // two ulp above 2^-53
    double stirling_switch;
    double half_log_two_pi;   // ln(2 pi) / 2
    double log_gamma_1_5;     // ln Gamma(3/2)
    double sentinel;
    // Near 1: ln Gamma(1 + t) = t A1(t) / (1 + t B1(t)).
    double a1_0, a1_1, a1_2, a1_3, a1_4, a1_5, a1_6;
    double b1_0, b1_1, b1_2, b1_3, b1_4, b1_5;
    // Near 2: ln Gamma(2 + t) = t A2(t) / (1 + t B2(t)).
    double a2_0, a2_1, a2_2, a2_3, a2_4, a2_5, a2_6;
    double b2_0, b2_1, b2_2, b2_3, b2_4, b2_5;
};

constexpr LogGammaConstants LG = {
    .lower_limit = 2.225073858507202e-308,
    .unit_tolerance = 1.110223024625157e-16,
    .stirling_switch = 15.0,
    .half_log_two_pi = 0.9189385332046728,
    .log_gamma_1_5 = -0.12078223763524522,
    .sentinel = -99.0,
    .a1_0 = -0.5772156649015329,
    .a1_1 = -0.8017986934675778,
    .a1_2 = 0.2079812846119617,
    .a1_3 = 0.7494577256954738,
    .a1_4 = 0.36252537533106266,
    .a1_5 = 0.05692342633165193,
    .a1_6 = 0.002126546376940967,
    .b1_0 = 2.8139668163177345,
    .b1_1 = 2.9550965510668346,
    .b1_2 = 1.4276752135116328,
    .b1_3 = 0.31469269123782706,
    .b1_4 = 0.026724016735058816,
    .b1_5 = 0.0005124543681927987,
    .a2_0 = 0.42278433509846713,
    .a2_1 = 0.9712118746069075,
    .a2_2 = 0.8058203645027399,
    .a2_3 = 0.3098673634213962,
    .a2_4 = 0.05678875296955259,
    .a2_5 = 0.004410493669232917,
    .a2_6 = 9.627912858833401e-05,
    .b2_0 = 1.5344580849517535,
    .b2_1 = 0.8949255863507323,
    .b2_2 = 0.24611091348667924,
    .b2_3 = 0.03194668377437606,
    .b2_4 = 0.0016767266689027731,
    .b2_5 = 2.1326962979603636e-05,
};

}  // namespace

double log_gamma(double x) {
    if (x <= LG.lower_limit) return LG.sentinel;
    if (std::fabs(x - 1.0) < LG.unit_tolerance || std::fabs(x - 2.0) < LG.unit_tolerance) return 0.0;
    if (x >= LG.stirling_switch) {
        return ((LG.half_log_two_pi - x) + (x - 0.5) * std::log(x)) + stirling_tail(x);
    }

    // Reduction to [1, 2]: Gamma(x) = f Gamma(y).
    double f = 1.0;
    double y = x;
    if (x < 1.0) {
        do {
            f = f / y;
            y = y + 1.0;
        } while (y < 1.0);
    }
    if (y > 2.0) {
        do {
            y = y - 1.0;
            f = f * y;
        } while (y > 2.0);
    }

    // A NaN has come through every test above; it goes back as it came
    // rather than into the integer truncation below.
    if (x != x) return x;

    // Half-integers end the reduction at y = 1.5. Here 0 < x < 15, so the
    // truncation to a 32-bit integer is always defined.
    const std::int32_t i = static_cast<std::int32_t>(x);
    if (std::fabs((x - 0.5) - static_cast<double>(i)) < LG.unit_tolerance) {
        return std::log(f) + LG.log_gamma_1_5;
    }

    if (y - 1.5 < 0.0) {
        const double t = y - 1.0;
        const double a = (((((LG.a1_6 * t + LG.a1_5) * t + LG.a1_4) * t + LG.a1_3) * t + LG.a1_2) * t + LG.a1_1) * t + LG.a1_0;
        const double b = ((((LG.b1_5 * t + LG.b1_4) * t + LG.b1_3) * t + LG.b1_2) * t + LG.b1_1) * t + LG.b1_0;
        return std::log(f) + t * (a / (1.0 + t * b));
    }
    const double t = y - 2.0;
    const double a = (((((LG.a2_6 * t + LG.a2_5) * t + LG.a2_4) * t + LG.a2_3) * t + LG.a2_2) * t + LG.a2_1) * t + LG.a2_0;
    const double b = ((((LG.b2_5 * t + LG.b2_4) * t + LG.b2_3) * t + LG.b2_2) * t + LG.b2_1) * t + LG.b2_0;
    return std::log(f) + t * (a / (1.0 + t * b));
}
