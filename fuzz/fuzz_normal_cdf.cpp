// Fuzz target: normal_cdf.
//
// Input: one double as in fuzz_support.h.
//
// Checked for every argument that is not a NaN:
//  - the result lies in [0, 1];
//  - x <= -37.7 gives exactly 0 and x >= 38 exactly 1; x = +-0 gives 0.5;
//  - for x >= -37.5, within 1e-12 relative of erfc(-x / sqrt 2) / 2 in long
//    double; between -37.7 and -37.5, where the kernel gives 0 once t^2
//    passes 708.3964185, within DBL_MIN;
//  - Phi(x) + Phi(-x) = 1 to within 1e-15.
#include <cmath>
#include <cstdint>

#include "fuzz_support.h"
#include "numeric/kernels.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::ByteReader in{data, size};
    const double x = fuzz::draw_double(in, nullptr, 0);
    const fuzz::Inputs inputs{"normal_cdf", {x}, 1};
    const double r = normal_cdf(x);
    const double mirrored = normal_cdf(-x);
    if (std::isnan(x)) return 0;

    if (!(r >= 0.0 && r <= 1.0)) fuzz::finding(inputs, "%.17g outside [0, 1]", r);
    if (x <= -37.7 && r != 0.0) fuzz::finding(inputs, "%.17g in the far lower tail, want 0", r);
    if (x >= 38.0 && r != 1.0) fuzz::finding(inputs, "%.17g in the far upper tail, want 1", r);
    if (x == 0.0 && r != 0.5) fuzz::finding(inputs, "%.17g at zero, want 0.5", r);
    if (x > -37.7) {
        const long double want = 0.5L * std::erfc(-static_cast<long double>(x) / std::sqrt(2.0L));
        const long double slack = x >= -37.5 ? 0.0L : static_cast<long double>(DBL_MIN);
        if (!(std::fabs(static_cast<long double>(r) - want) <= 1e-12L * want + slack))
            fuzz::finding(inputs, "%.17g, erfc gives %.17Lg", r, want);
    }
    if (!(std::fabs((r + mirrored) - 1.0) <= 1e-15))
        fuzz::finding(inputs, "Phi(x) + Phi(-x) = %.17g", r + mirrored);
    return 0;
}
