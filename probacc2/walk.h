// The walk over first-sample counts shared by both models of "PROBACC2".
//
// The acceptance probability adds, for every first-sample count k with
// c1 < k < r1, the term t = Prob(x1 = k) times the second-stage probability
// q = Prob(x2 <= c2 - k). The counts are taken from the highest down; the
// first term comes from its log-gamma sum (or, in the binomial model at
// k = n1, from p^n1), every later one from the previous by the term ratio
// Prob(x1 = k) / Prob(x1 = k + 1), and each count adds result <- q * t + result.
//
// On top of that plain walk:
//  - A first term below the smallest normal double (it has underflowed) is not
//    carried, since carrying it would keep every later term at 0 or carry a
//    subnormal with few correct bits. Both distributions are log-concave, so
//    the counts whose term is representable form one run around the mode.
//    If the first count lies above the mode, the walk restarts at the top of
//    that run, found by bisection in O(log n) log-gamma sums; if it lies at or
//    below the mode, no later count has a representable term either and the
//    walk adds nothing.
//  - A count whose second stage needs a kernel and whose term cannot change the
//    sum skips the kernel. The test is sum + 2t == sum: hyper_cdf passes on
//    values a little outside [0, 1], and for every q in [-1, 2] the sum
//    q * t + sum then rounds back to sum.
//  - Below the mode every later term is at most the current one. Once the
//    current term cannot change the sum the remaining counts add nothing and
//    the walk ends. A term that has become subnormal there can still change a
//    sum below 2^-969; such a tail is followed for at most 65536 counts.
// Carrying only from a normal term also keeps every ratio finite: above the
// mode the ratio into a term of at most 1 from a term of at least 2^-1022 is
// at most 2^1022, below the mode it is below one. So no term becomes infinite
// and no 0 * inf arises, however small p is.
// Where the first term is representable these changes leave every operation
// that can change the sum in place, so the result is bit for bit that of the
// plain walk (except after a subnormal tail of more than 65536 counts, which
// only huge plans with a probability below 2^-969 reach).
// The status stays that of the plain walk too. The plain walk fails at the
// first count whose second-stage kernel refuses a parameter as too large; a
// count the walk does not take to its kernel (skipped, past an early end, or
// outside the run of representable terms) is therefore tested against the
// kernel's parameter range alone, and the walk fails there with the sum it
// has, which is the plain walk's partial sum, since the terms left out could
// not change it.
//
// A model supplies, as plain functions on its record found by argument-
// dependent lookup (the concept WalkModel below):
//   double first_term(M const&, double k)    term of the first count taken
//   double log_term(M const&, double k)      ln Prob(x1 = k), the log-gamma sum
//   double term_ratio(M const&, double k)    Prob(x1 = k) / Prob(x1 = k + 1)
//   SecondStage second_stage_range(M const&, double k)
//   bool second_stage_kernel(M const&, double k, double t, double sum, double* q)
//        false on failure; t and sum are the walk's term and sum at k, from
//        which the model may predict the later counts it will be asked for
//   bool second_stage_refused(M const&, double k)
//        true when the kernel at count k would refuse a parameter as too
//        large; each parameter tested must be monotone in k
// As k rises, c2 - k falls, so second_stage_range runs from One through
// Kernel to Zero.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>

#include "numeric/host_values.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"

namespace count_walk {

// Counts below the mode followed with a subnormal term and a sum below 2^-969.
inline constexpr double SUBNORMAL_TAIL = 65536.0;

// What the range tests say about Prob(x2 <= c2 - k).
enum class SecondStage { Zero, One, Kernel };

// The six functions a model supplies, as listed above.
template <typename Model>
concept WalkModel = requires(Model const& model, double k, double t, double sum, double* q) {
    { first_term(model, k) } -> std::same_as<double>;
    { log_term(model, k) } -> std::same_as<double>;
    { term_ratio(model, k) } -> std::same_as<double>;
    { second_stage_range(model, k) } -> std::same_as<SecondStage>;
    { second_stage_kernel(model, k, t, sum, q) } -> std::same_as<bool>;
    { second_stage_refused(model, k) } -> std::same_as<bool>;
};

// True when the walk over [last, first] can add anything: it is not empty and
// its lowest count (the one with the largest c2 - k) is not settled to a zero
// second stage. Everything this decides comes from range tests alone.
template <WalkModel Model>
bool walk_can_contribute(Model const& model, double first, double last) {
    if (first < last) return false;
    return second_stage_range(model, last) != SecondStage::Zero;
}

// The highest count in [lo, hi] where holds(count) is true, for a condition
// that is true at lo and, as the count rises, turns false at most once. By
// bisection: at most log2(hi - lo) + 1 tests.
template <typename Condition>
double highest_count_where(double lo, double hi, Condition holds) {
    if (holds(hi)) return hi;
    while (hi - lo > 1.0) {
        const double mid = std::floor((lo + hi) * 0.5);
        if (holds(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// True when some count in [lo, hi] reaches its second-stage kernel with a
// parameter the kernel refuses, decided by the range tests alone. The
// counts that reach the kernel form one run; a parameter that is monotone in
// k is largest at one end of it, so the two ends of the run decide.
template <WalkModel Model>
bool refused_count_within(Model const& model, double lo, double hi) {
    if (hi < lo) return false;
    // The ends of [lo, hi] bound every parameter of the counts inside it.
    if (!second_stage_refused(model, lo) && !second_stage_refused(model, hi)) return false;

    // top: the highest count whose second stage is not settled to 0.
    auto not_zero = [&model](double k) { return second_stage_range(model, k) != SecondStage::Zero; };
    if (!not_zero(lo)) return false;
    const double top = highest_count_where(lo, hi, not_zero);
    // bottom: the lowest count whose second stage is not settled to 1.
    auto one = [&model](double k) { return second_stage_range(model, k) == SecondStage::One; };
    if (one(top)) return false;
    const double bottom = one(lo) ? highest_count_where(lo, top, one) + 1.0 : lo;
    return second_stage_refused(model, bottom) || second_stage_refused(model, top);
}

// The status of a walk that leaves the counts lo..hi out: a failure when one
// of them would have reached a refusing kernel.
template <WalkModel Model>
std::int32_t status_leaving_out(Model const& model, bool refusals_possible, double lo, double hi) {
    if (refusals_possible && refused_count_within(model, lo, hi)) return STATUS_BAD_ARGUMENT;
    return STATUS_OK;
}

// Adds the counts first, first - 1, ..., last into *sum. mode is the mode of
// x1 (a whole number; one off either way does no harm). Needs first >= last,
// and first < 2^53 so that stepping by one is exact (the models guarantee
// first < 2^32). Returns STATUS_BAD_ARGUMENT, leaving the partial sum, when a
// second-stage kernel fails or a count would reach a kernel that refuses a
// parameter.
template <WalkModel Model>
std::int32_t walk_counts(Model const& model, double first, double last, double mode, double* sum) {
    // Whether any count of the walk could meet a refusing kernel; when not,
    // no count needs the range test. The ends of the walk bound every
    // parameter, and mostly settle it at once.
    const bool refusals_possible = (second_stage_refused(model, last) || second_stage_refused(model, first)) &&
                                   refused_count_within(model, last, first);
    double k = first;
    double t = first_term(model, k);

    if (!(t >= SMALLEST_NORMAL)) {
        // No count at or below the mode adds anything.
        if (!(k > mode)) return status_leaving_out(model, refusals_possible, last, first);
        // Above the mode: find the highest count below k whose term is
        // representable. Invariant: term(lo) representable, term(hi) not;
        // hi - lo halves every pass, so at most log2(first - last) + 1 passes.
        double lo = last > mode ? last : mode;
        double hi = k;
        if (!(lo < hi)) return status_leaving_out(model, refusals_possible, last, first);
        t = exp_guarded(log_term(model, lo));
        // The run lies below last.
        if (!(t >= SMALLEST_NORMAL)) return status_leaving_out(model, refusals_possible, last, first);
        while (hi - lo > 1.0) {
            const double mid = std::floor((lo + hi) * 0.5);
            const double tm = exp_guarded(log_term(model, mid));
            if (tm >= SMALLEST_NORMAL) {
                lo = mid;
                t = tm;
            } else {
                hi = mid;
            }
        }
        // The counts above lo add nothing; the first of them to meet a
        // refusing kernel ends the walk.
        if (status_leaving_out(model, refusals_possible, lo + 1.0, first) != STATUS_OK) return STATUS_BAD_ARGUMENT;
        k = lo;
    }

    // Termination: k starts below 2^32 and drops by exactly one per pass, so
    // the loop ends at k = last at the latest. Its length is also bounded by
    // the run of counts whose term is at least the smallest normal double,
    // plus at most 65536: it starts inside that run, rises to the mode, and
    // below the mode ends once the term can no longer change the sum, which
    // for a sum of at least 2^-969 is at the latest where the term leaves the
    // run (about 40 standard deviations of x1 on either side of the mode).
    // Each pass costs one ratio and at most one second-stage kernel call.
    double subnormal_counts = 0.0;
    for (;;) {
        switch (second_stage_range(model, k)) {
        case SecondStage::Zero:
            break;  // q = 0 adds exactly nothing
        case SecondStage::One:
            *sum = 1.0 * t + *sum;
            break;
        case SecondStage::Kernel:
            if (*sum + 2.0 * t != *sum) {
                double q;
                if (!second_stage_kernel(model, k, t, *sum, &q)) return STATUS_BAD_ARGUMENT;
                *sum = q * t + *sum;
            } else if (refusals_possible && second_stage_refused(model, k)) {
                return STATUS_BAD_ARGUMENT;
            }
            break;
        }
        // Two counts below the mode every later ratio is below one (by at
        // least 1/n1, far above its rounding), so later terms never exceed t:
        // once t cannot change the sum, no later count can.
        if (k <= mode - 2.0) {
            if (*sum + 2.0 * t == *sum) return status_leaving_out(model, refusals_possible, last, k - 1.0);
            // Here t is a subnormal only while the sum is below 2^-969. Such a
            // tail can stall (a subnormal times a ratio just below one rounds
            // back to itself) for up to about n1 / 2 counts; it is followed
            // for at most SUBNORMAL_TAIL counts.
            if (t < SMALLEST_NORMAL && ++subnormal_counts > SUBNORMAL_TAIL) {
                return status_leaving_out(model, refusals_possible, last, k - 1.0);
            }
        }
        if (k <= last) break;
        k = k - 1.0;
        t = t * term_ratio(model, k);
    }
    return STATUS_OK;
}

}  // namespace count_walk
