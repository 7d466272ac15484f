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
//     itself): LOG_GAMMA_SENTINEL, -99.0; ln Gamma on x > 0 never falls
//     below -0.1215, so the sentinel cannot be mistaken for a value.
//   - x within 1.110223024625157e-16 of 1 or 2: exactly 0.0.
//   - x above about 2.5e305 gives +inf by IEEE arithmetic; NaN gives NaN.
#include <cmath>
#include <cstdint>

#include "numeric/kernels.h"
#include "numeric/log_gamma_stirling.h"

namespace {

// The thresholds of log_gamma and the coefficients of its two rational forms.
struct LogGammaApproximation {
    double lower_limit;       // one ulp above DBL_MIN
    double unit_tolerance;    // two ulp above 2^-53
    double log_gamma_1_5;     // ln Gamma(3/2)
    // Near 1: ln Gamma(1 + t) = t A1(t) / (1 + t B1(t)).
    double a1_0, a1_1, a1_2, a1_3, a1_4, a1_5, a1_6;
    double b1_0, b1_1, b1_2, b1_3, b1_4, b1_5;
    // Near 2: ln Gamma(2 + t) = t A2(t) / (1 + t B2(t)).
    double a2_0, a2_1, a2_2, a2_3, a2_4, a2_5, a2_6;
    double b2_0, b2_1, b2_2, b2_3, b2_4, b2_5;
};

constexpr LogGammaApproximation LOG_GAMMA_APPROXIMATION = {
    .lower_limit = 0x1.0000000000001p-1022,  // 2.225073858507202e-308
    .unit_tolerance = 0x1.0000000000002p-53,  // 1.110223024625157e-16
    .log_gamma_1_5 = -0x1.eeb95b094c191p-4,  // -0.12078223763524522
    .a1_0 = -0x1.2788cfc6fb619p-1,  // -0.5772156649015329
    .a1_1 = -0x1.9a855bbcd669cp-1,  // -0.8017986934675778
    .a1_2 = 0x1.a9f2177cb521ep-3,  // 0.2079812846119617
    .a1_3 = 0x1.7fb8ec4b31756p-1,  // 0.7494577256954738
    .a1_4 = 0x1.7339da1c1172cp-2,  // 0.36252537533106266
    .a1_5 = 0x1.d25113cf100fp-5,  // 0.05692342633165193
    .a1_6 = 0x1.16bb0e48e72d6p-9,  // 0.002126546376940967
    .b1_0 = 0x1.6830108c0e949p+1,  // 2.8139668163177345
    .b1_1 = 0x1.7a409a91ad5e9p+1,  // 2.9550965510668346
    .b1_2 = 0x1.6d7c1f6f579fbp+0,  // 1.4276752135116328
    .b1_3 = 0x1.423ecd04a0742p-2,  // 0.31469269123782706
    .b1_4 = 0x1.b5d8a67944f72p-6,  // 0.026724016735058816
    .b1_5 = 0x1.0cac760442bc5p-11,  // 0.0005124543681927987
    .a2_0 = 0x1.b0ee6072093cep-2,  // 0.42278433509846713
    .a2_1 = 0x1.f142aecdd8d7bp-1,  // 0.9712118746069075
    .a2_2 = 0x1.9c947c9ffaea1p-1,  // 0.8058203645027399
    .a2_3 = 0x1.3d4ddebff8778p-2,  // 0.3098673634213962
    .a2_4 = 0x1.d136a5991d806p-5,  // 0.05678875296955259
    .a2_5 = 0x1.210bce118dd4cp-8,  // 0.004410493669232917
    .a2_6 = 0x1.93d2ed5947e89p-14,  // 9.627912858833401e-05
    .b2_0 = 0x1.88d23ebbf358ap+0,  // 1.5344580849517535
    .b2_1 = 0x1.ca33afbb75c51p-1,  // 0.8949255863507323
    .b2_2 = 0x1.f808ffa4e96a8p-3,  // 0.24611091348667924
    .b2_3 = 0x1.05b50d40d9e63p-5,  // 0.03194668377437606
    .b2_4 = 0x1.b78b38d43e2cfp-10,  // 0.0016767266689027731
    .b2_5 = 0x1.65ce9bc7fe326p-16,  // 2.1326962979603636e-05
};

}  // namespace

double log_gamma(double x) {
    const LogGammaApproximation& A = LOG_GAMMA_APPROXIMATION;
    if (x <= A.lower_limit) return LOG_GAMMA_SENTINEL;
    if (std::fabs(x - 1.0) < A.unit_tolerance || std::fabs(x - 2.0) < A.unit_tolerance) return 0.0;
    if (x >= STIRLING_FROM) {
        return log_gamma_stirling::log_gamma(x, std::log(x));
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
    if (std::fabs((x - 0.5) - static_cast<double>(i)) < A.unit_tolerance) {
        return std::log(f) + A.log_gamma_1_5;
    }

    // At y = 2 exactly the rational term t (a / (1 + t b)) is a zero that
    // adds nothing: t = 2 - 2 is +0, except rounding downwards, where it is
    // -0 but y reaches 2 only from a whole x (each step subtracts 1
    // exactly), so f = (x - 1)! >= 2 and ln f is not 0. Whole arguments
    // (the models' factorials) skip the two polynomials and the division.
    if (y == 2.0) return std::log(f);

    if (y - 1.5 < 0.0) {
        const double t = y - 1.0;
        const double a = (((((A.a1_6 * t + A.a1_5) * t + A.a1_4) * t + A.a1_3) * t + A.a1_2) * t + A.a1_1) * t + A.a1_0;
        const double b = ((((A.b1_5 * t + A.b1_4) * t + A.b1_3) * t + A.b1_2) * t + A.b1_1) * t + A.b1_0;
        return std::log(f) + t * (a / (1.0 + t * b));
    }
    const double t = y - 2.0;
    const double a = (((((A.a2_6 * t + A.a2_5) * t + A.a2_4) * t + A.a2_3) * t + A.a2_2) * t + A.a2_1) * t + A.a2_0;
    const double b = ((((A.b2_5 * t + A.b2_4) * t + A.b2_3) * t + A.b2_2) * t + A.b2_1) * t + A.b2_0;
    return std::log(f) + t * (a / (1.0 + t * b));
}
