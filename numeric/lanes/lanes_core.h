// The lane loops of numeric/lanes/lane_loops.h, written once over a vector
// type V and compiled twice: numeric/lanes/lanes_sse2.cpp (2 lanes, the
// baseline flags) and numeric/lanes/lanes_avx2.cpp (4 lanes, -mavx2 and
// never -mfma). Everything here has internal linkage, so no function
// compiled for AVX2 can stand in for one of the baseline build at link time.
//
// V supplies: W (lanes), type v, set1, store, add, sub, mul, div, abs,
// gt (a > b), gt_not_negative (a > b for a and b of clear sign bit, neither
// NaN), ge (a >= b), lt (a < b), lane_and, lane_andnot (a and not
// b), lane_or, select(mask, a, b), lane_mask(i) (lane i set), mask_bits (bit
// i set when lane i's mask is set), all_set (every lane's mask set),
// frexp_fraction (the exponent field set
// to 1022) and inverse_binary_exponent (2^(1022 - field), for a field from 1
// to 2044).
//
// Scheduling. Each lane holds one evaluation; after each step the lanes'
// own stopping tests are read as a bit mask, and only when a bit is set is
// the finished evaluation recorded and the next one blended into that lane.
// When no evaluation is left, a finished lane starts the first evaluation
// of the batch again: it repeats operations already done on the same
// operands, so it raises no floating-point condition the evaluations
// themselves do not, and its results are never read. The loop ends when no
// lane holds an evaluation still to be recorded.
#pragma once

#include <cstdint>

#include "numeric/beta_ratio_constants.h"
#include "numeric/hyper_cdf_constants.h"
#include "numeric/lanes/lane_loops.h"

namespace {

// beta_ratio's fraction: relative tolerance, pass limit and the magnitudes
// of B between which no rescaling is needed: binary exponent field
// 1022 - max_exponent to 1022 + max_exponent, that is 2^-355 <= |B| < 2^354.
constexpr double FRACTION_TOLERANCE = beta_ratio_steps::BETA_RATIO_CONSTANTS.tolerance;
constexpr double FRACTION_MAX_PASSES = beta_ratio_steps::BETA_RATIO_CONSTANTS.max_passes;
constexpr int FRACTION_MAX_EXPONENT = beta_ratio_steps::BETA_RATIO_CONSTANTS.max_exponent;
constexpr double FRACTION_B_LOW = 0x1p-355;  // 2^-(max_exponent + 1)
constexpr double FRACTION_B_HIGH = 0x1p354;  // 2^max_exponent
static_assert(FRACTION_MAX_EXPONENT == 354, "the band's ends follow max_exponent");
// hyper_cdf's relative tolerance of the summation.
constexpr double TAIL_TOLERANCE = hyper_cdf_steps::SUM_TOLERANCE;

// Two vectors of V side by side as one of twice the lanes: two independent
// chains in flight, so that the loops' additions and multiplications (each
// waiting for the last) overlap.
template <class V>
struct Pair {
    static constexpr int W = 2 * V::W;
    struct v {
        typename V::v lo, hi;
    };
    static v set1(double x) { return {V::set1(x), V::set1(x)}; }
    static void store(double* p, v a) { V::store(p, a.lo), V::store(p + V::W, a.hi); }
    static v add(v a, v b) { return {V::add(a.lo, b.lo), V::add(a.hi, b.hi)}; }
    static v sub(v a, v b) { return {V::sub(a.lo, b.lo), V::sub(a.hi, b.hi)}; }
    static v mul(v a, v b) { return {V::mul(a.lo, b.lo), V::mul(a.hi, b.hi)}; }
    static v div(v a, v b) { return {V::div(a.lo, b.lo), V::div(a.hi, b.hi)}; }
    static v abs(v a) { return {V::abs(a.lo), V::abs(a.hi)}; }
    static v gt(v a, v b) { return {V::gt(a.lo, b.lo), V::gt(a.hi, b.hi)}; }
    static v ge(v a, v b) { return {V::ge(a.lo, b.lo), V::ge(a.hi, b.hi)}; }
    static v lt(v a, v b) { return {V::lt(a.lo, b.lo), V::lt(a.hi, b.hi)}; }
    static v gt_not_negative(v a, v b) { return {V::gt_not_negative(a.lo, b.lo), V::gt_not_negative(a.hi, b.hi)}; }
    static v lane_and(v a, v b) { return {V::lane_and(a.lo, b.lo), V::lane_and(a.hi, b.hi)}; }
    static v lane_or(v a, v b) { return {V::lane_or(a.lo, b.lo), V::lane_or(a.hi, b.hi)}; }
    static v lane_andnot(v a, v b) { return {V::lane_andnot(a.lo, b.lo), V::lane_andnot(a.hi, b.hi)}; }
    static v frexp_fraction(v a) { return {V::frexp_fraction(a.lo), V::frexp_fraction(a.hi)}; }
    static v inverse_binary_exponent(v a) { return {V::inverse_binary_exponent(a.lo), V::inverse_binary_exponent(a.hi)}; }
    static v select(v m, v a, v b) { return {V::select(m.lo, a.lo, b.lo), V::select(m.hi, a.hi, b.hi)}; }
    static v lane_mask(int i) {
        const typename V::v none = V::lt(V::set1(0.0), V::set1(0.0));
        return i < V::W ? v{V::lane_mask(i), none} : v{none, V::lane_mask(i - V::W)};
    }
    static int mask_bits(v m) { return V::mask_bits(m.lo) | V::mask_bits(m.hi) << V::W; }
    static bool all_set(v m) { return V::all_set(V::lane_and(m.lo, m.hi)); }
};

// The start values of the evaluation a lane takes next, or of the first
// evaluation again when none is left (the lane then only repeats work already
// done: job -1).
template <typename Start>
Start const& next_start(Start const* start, int count, int* next, int* job) {
    if (*next < count) {
        *job = (*next)++;
        return start[*job];
    }
    *job = -1;
    return start[0];
}

// ---- beta_ratio's continued fraction --------------------------------------

template <class V>
void fraction_lanes(FractionStart const* start, int count, double* estimate, std::int32_t* outcome) {
    constexpr int W = V::W;
    using v = typename V::v;
    if (count <= 0) return;

    const v tolerance = V::set1(FRACTION_TOLERANCE);
    const v max_passes = V::set1(FRACTION_MAX_PASSES);
    const v b_low = V::set1(FRACTION_B_LOW);
    const v b_high = V::set1(FRACTION_B_HIGH);
    const v smallest_normal = V::set1(0x1p-1022);
    const v rescale_high = V::set1(0x1p1022);  // field 2045 and up: 2^-e is no longer normal
    const v zero = V::set1(0.0);
    const v one = V::set1(1.0);
    const v two = V::set1(2.0);

    int job[W];
    int next = 0;
    int running = 0;
    v h = zero, k = zero, m = zero, d = zero, g = zero, j = zero, two_r = zero, four_r = zero;
    v A_prev = zero, A_ = one, B_prev = one, B_ = one, F_ = one, F_prev = zero, passes = zero, out_of_band = zero;
    // Loads the lanes of mask `lane` with an evaluation's start.
    auto load = [&](v lane, FractionStart const& st) __attribute__((always_inline)) {
        h = V::select(lane, V::set1(st.h), h);
        k = V::select(lane, V::set1(st.k), k);
        m = V::select(lane, V::set1(st.m), m);
        d = V::select(lane, V::set1(st.d), d);
        g = V::select(lane, V::set1(st.g), g);
        j = V::select(lane, V::set1(st.j), j);
        two_r = V::select(lane, V::set1(st.two_r), two_r);
        four_r = V::select(lane, V::set1(st.four_r), four_r);
        A_prev = V::select(lane, zero, A_prev);
        A_ = V::select(lane, one, A_);
        B_prev = V::select(lane, one, B_prev);
        B_ = V::select(lane, one, B_);
        F_ = V::select(lane, one, F_);
        F_prev = V::select(lane, zero, F_prev);
        passes = V::select(lane, zero, passes);
        out_of_band = V::select(lane, zero, out_of_band);
    };
    for (int lane = 0; lane < W; ++lane) {
        load(V::lane_mask(lane), next_start(start, count, &next, &job[lane]));
        if (job[lane] >= 0) ++running;
    }

    for (;;) {
        // The tests the kernel makes before a pass: the pass limit reached
        // (the loop ends unsettled, with no further test), settled; and
        // whether the last pass left a B the lanes do not carry.
        const v at_limit = V::ge(passes, max_passes);
        const v handover = V::lane_or(at_limit, V::gt(out_of_band, zero));
        const v settled = V::gt(V::mul(tolerance, F_), V::abs(V::sub(F_, F_prev)));
        const int stop = V::mask_bits(V::lane_or(handover, settled));
        if (stop != 0) {
            const int handover_bits = V::mask_bits(handover);
            const int band_bits = V::mask_bits(V::gt(out_of_band, zero));
            alignas(32) double F_lanes[W];
            V::store(F_lanes, F_);
            for (int lane = 0; lane < W; ++lane) {
                if (!(stop >> lane & 1) || job[lane] < 0) continue;
                outcome[job[lane]] = (band_bits >> lane & 1)       ? FRACTION_HANDOVER
                                     : (handover_bits >> lane & 1) ? FRACTION_UNSETTLED
                                                                   : FRACTION_SETTLED;
                estimate[job[lane]] = F_lanes[lane];
                --running;
            }
            if (running == 0 && next == count) return;
            for (int lane = 0; lane < W; ++lane) {
                if (!(stop >> lane & 1)) continue;
                load(V::lane_mask(lane), next_start(start, count, &next, &job[lane]));
                if (job[lane] >= 0) ++running;
            }
        }

        // One pass, as the kernel writes it.
        const v t = V::div(h, m);
        const v u = V::div(k, V::add(m, V::add(d, two_r)));
        m = V::add(V::add(m, V::add(d, two_r)), V::add(d, four_r));
        d = V::add(d, four_r);
        g = V::add(g, two);
        j = V::add(j, two);
        h = V::add(h, j);
        k = V::add(k, g);

        const v A1 = V::add(A_, V::mul(t, A_prev));
        const v B1 = V::add(B_, V::mul(t, B_prev));
        const v A2 = V::add(A1, V::mul(u, A_));
        const v B2 = V::add(B1, V::mul(u, B_));
        A_prev = A1;
        A_ = A2;
        B_prev = B1;
        B_ = B2;
        F_prev = F_;

        // Inside the band the kernel divides at once. A normal B outside it,
        // of binary exponent e = field - 1022 with |e| > 354, is rescaled
        // first as the kernel does: B becomes frexp's fraction (the field set
        // to 1022) and A, A_prev and B_prev are multiplied by 2^-e, exactly
        // scale_by_pow2(1, -e) while 2^-e is normal (field up to 2044). Any
        // other B (zero, subnormal, at the top of the range, infinite or NaN)
        // sends the lane to the kernel, and divides by 1 so as to raise
        // nothing.
        const v B_abs = V::abs(B_);
        const v in_band = V::lane_and(V::ge(B_abs, b_low), V::lt(B_abs, b_high));
        const v carried = V::lane_and(V::ge(B_abs, smallest_normal), V::lt(B_abs, rescale_high));
        const v rescale = V::lane_andnot(carried, in_band);
        if (V::mask_bits(rescale) != 0) {
            const v scale = V::select(rescale, V::inverse_binary_exponent(B_), one);
            B_ = V::select(rescale, V::frexp_fraction(B_), B_);
            A_ = V::select(rescale, V::mul(A_, scale), A_);
            A_prev = V::select(rescale, V::mul(A_prev, scale), A_prev);
            B_prev = V::select(rescale, V::mul(B_prev, scale), B_prev);
        }
        F_ = V::div(A_, V::select(carried, B_, one));
        out_of_band = V::select(carried, zero, one);
        passes = V::add(passes, one);
    }
}

// ---- hyper_cdf's downward tail sum ------------------------------------------

template <class V>
void tail_sum_lanes(TailStart const* start, int count, double* sum) {
    constexpr int W = V::W;
    using v = typename V::v;
    if (count <= 0) return;

    const v tolerance = V::set1(TAIL_TOLERANCE);
    const v one = V::set1(1.0);

    int job[W];
    int next = 0;
    int running = 0;
    v T = one, S = one, uu = one, vv = one, ww = one, xx = one;
    auto load = [&](v lane, TailStart const& st) __attribute__((always_inline)) {
        T = V::select(lane, V::set1(st.T), T);
        S = V::select(lane, V::set1(st.T), S);
        uu = V::select(lane, V::set1(st.u), uu);
        vv = V::select(lane, V::set1(st.v), vv);
        ww = V::select(lane, V::set1(st.w), ww);
        xx = V::select(lane, V::set1(st.x), xx);
    };
    for (int lane = 0; lane < W; ++lane) {
        load(V::lane_mask(lane), next_start(start, count, &next, &job[lane]));
        if (job[lane] >= 0) ++running;
    }

    for (;;) {
        // The kernel's do-while body, then its test.
        vv = V::add(vv, one);
        ww = V::add(ww, one);
        T = V::mul(T, V::div(V::mul(uu, xx), V::mul(vv, ww)));
        uu = V::sub(uu, one);
        xx = V::sub(xx, one);
        S = V::add(S, T);
        // T and S are never negative here (see hyper_cdf_batch), so the
        // comparison may be taken on the bit patterns.
        const v more_mask = V::gt_not_negative(T, V::mul(tolerance, S));
        if (V::all_set(more_mask)) continue;
        const int more = V::mask_bits(more_mask);

        alignas(32) double S_lanes[W];
        V::store(S_lanes, S);
        for (int lane = 0; lane < W; ++lane) {
            if ((more >> lane & 1) || job[lane] < 0) continue;
            sum[job[lane]] = S_lanes[lane];
            --running;
        }
        if (running == 0 && next == count) return;
        for (int lane = 0; lane < W; ++lane) {
            if (more >> lane & 1) continue;
            load(V::lane_mask(lane), next_start(start, count, &next, &job[lane]));
            if (job[lane] >= 0) ++running;
        }
    }
}

}  // namespace
