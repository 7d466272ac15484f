// The constants of beta_ratio's continued fraction and its fallback, shared
// by the kernel (numeric/beta_ratio.cpp), its batch form and the lane loops.
// Constants only: the lane loops' AVX2 file includes this header.
#pragma once

namespace beta_ratio_steps {

struct BetaRatioConstants {
    double tolerance;       // relative tolerance of the fraction, 2^-50 + 2 ulp
    int max_passes;         // passes of the fraction
    int max_exponent;       // binary exponent of B before rescaling
    double fallback_large;  // one parameter above this ...
    double fallback_small;  // ... and the other above this allow the fallback
    double one_ninth;       // the double nearest 1/9, of Paulson's 1/(9a)
};

inline constexpr BetaRatioConstants BETA_RATIO_CONSTANTS = {
    .tolerance = 0x1.0000000000002p-50,  // 8.881784197001256e-16
    .max_passes = 399,
    .max_exponent = 354,
    .fallback_large = 0x1.388p+12,        // 5000
    .fallback_small = 0x1.9p+6,           // 100
    .one_ninth = 0x1.c71c71c71c71cp-4,    // 0.1111111111111111
};

}  // namespace beta_ratio_steps
