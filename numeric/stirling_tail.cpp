// stirling_tail: the correction term of Stirling's series for ln Gamma,
//   ln Gamma(x) = (x - 1/2) ln x - x + ln(2 pi) / 2 + stirling_tail(x),
// meant for x >= 15.
//
// Method: the asymptotic series sum_k B_2k / (2k (2k - 1) x^(2k-1)) with the
// first six Bernoulli-number terms c1..c6 (1/12, -1/360, 1/1260, -1/1680,
// 1/1188, -691/360360), evaluated as r (c1 + r^2 (c2 + ... + r^2 c6)) with
// r = 1/x, Horner's rule from the highest coefficient.
//
// Accuracy: the first omitted term is 1/(156 x^13); for x >= 15 the series
// error is below 1e-17 and the result is good to about an ulp relative.
//
// Special cases: no checks; x = 0 gives +inf or NaN by IEEE arithmetic,
// +inf gives 0.
#include "numeric/kernels.h"

namespace {

// B_2k / (2k (2k - 1)) for k = 1..6.
struct StirlingCoefficients {
    double c1, c2, c3, c4, c5, c6;
};

constexpr StirlingCoefficients STIRLING_SERIES = {
    .c1 = 0x1.5555555555555p-4,   // 0.08333333333333333 = 1/12
    .c2 = -0x1.6c16c16c16c17p-9,  // -0.002777777777777778 = -1/360
    .c3 = 0x1.a01a01a01a01ap-11,  // 0.0007936507936507937 = 1/1260
    .c4 = -0x1.3813813813814p-11, // -0.0005952380952380953 = -1/1680
    .c5 = 0x1.b951e2b18ff23p-11,  // 0.0008417508417508417 = 1/1188
    .c6 = -0x1.f6ab0d9993c7dp-10, // -0.0019175269175269176 = -691/360360
};

}  // namespace

double stirling_tail(double x) {
    const double r = 1.0 / x;
    const double r2 = r * r;
    return r * (STIRLING_SERIES.c1 +
                r2 * (STIRLING_SERIES.c2 +
                      r2 * (STIRLING_SERIES.c3 +
                            r2 * (STIRLING_SERIES.c4 + r2 * (STIRLING_SERIES.c5 + r2 * STIRLING_SERIES.c6)))));
}
