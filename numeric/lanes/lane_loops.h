// The lane loops behind the batch kernels of numeric/kernel_lanes.h: the
// continued fraction of beta_ratio and the downward tail sum of hyper_cdf,
// several evaluations side by side in SIMD lanes (written once in
// numeric/lanes/lanes_core.h; 2 lanes in numeric/lanes/lanes_sse2.cpp, 4 in
// numeric/lanes/lanes_avx2.cpp).
//
// SSE2 is on every x86-64 processor; AVX2 is used when the processor and the
// operating system support it (read from cpuid and xgetbv on the first call
// that asks, numeric/lanes/kernel_paths.cpp). Each lane does the same IEEE
// additions, multiplications, divisions and comparisons in the same order as
// the one-at-a-time loop (no fused multiply-add anywhere, no reassociation),
// so each lane's values are those of that loop, bit for bit. A lane stops on
// its own test; a finished lane takes the next evaluation of the batch. The
// continued fraction's rescaling is carried in the lanes while its power of
// two is normal. Anything else the lanes do not carry (a denominator that is
// zero, subnormal, near the top of the range, infinite or NaN) is handed back
// to the batch kernel, which has the one-at-a-time kernel compute that
// evaluation from the start; a fraction not settled after its pass limit goes
// to the kernel's fallback step.
//
// Plain declarations only: the AVX2 file includes this header, and nothing
// inline here may be compiled for AVX2.
#pragma once

#include <cstdint>

// Starting values of one continued fraction of beta_ratio, as named there
// (beta_ratio_steps::fraction_start gives them to the kernel's own loop and
// to the lanes alike).
struct FractionStart {
    double h, k, m, d, g, j, two_r, four_r;
};

// What a lane found for a continued fraction.
enum : std::int32_t {
    FRACTION_SETTLED = 0,    // settled; the estimate is the fraction's value
    FRACTION_UNSETTLED = 1,  // not settled after the pass limit
    FRACTION_HANDOVER = 2,   // a denominator the lanes do not carry: the kernel redoes the evaluation
};

// Starting values of one downward tail sum of hyper_cdf: the point
// probability T, which passed T > tolerance * T, and the running u, v, w, x.
struct TailStart {
    double T, u, v, w, x;
};

void fraction_lanes2(FractionStart const* start, int count, double* estimate, std::int32_t* outcome);
void fraction_lanes4(FractionStart const* start, int count, double* estimate, std::int32_t* outcome);
void tail_sum_lanes2(TailStart const* start, int count, double* sum);
void tail_sum_lanes4(TailStart const* start, int count, double* sum);
