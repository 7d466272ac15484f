// The log-gamma values of one call that evaluates only a few kernels (the
// lean binomial path), kept in a short list, and log_gamma itself evaluated
// inline for the arguments such calls pass: whole numbers of at least 1.
//
// Every value is the one log_gamma gives for the same argument in the same
// call, so under the same rounding mode:
//   - 1 and 2 give 0.0, as log_gamma's tolerance test does.
//   - A whole x from 3 to 14 reduces to y = 2 by y = y - 1, f = f * y, so f
//     ends as (x - 1)!: at most 13! = 6227020800 < 2^53, every partial
//     product exact in every rounding mode. log_gamma then returns
//     std::log(f); here f comes from a table of those same exact doubles, and
//     the logarithm is the same call on the same double.
//   - From 15 up log_gamma is Stirling's series on std::log(x), written once
//     in numeric/log_gamma_stirling.h and evaluated here from there.
//   - Every other argument goes to log_gamma.
// A call of a few kernels asks for a handful of distinct values (the first
// term's three, log-beta's for small parameters), for which a scan of a few
// entries costs less than hashing; when the list is full, values are
// computed and not kept. Logarithms and Stirling tails are not kept: a
// lookup, with its range and whole-number tests, cost about what most of
// them do (measured with a table of each per whole argument).
#pragma once

#include <cmath>
#include <cstdint>

#include "numeric/kernels.h"
#include "numeric/log_gamma_stirling.h"

namespace log_gamma_cache {

// m! for m = 0..13, each exact in a double.
inline constexpr double FACTORIALS[14] = {
    0x1p+0,         // 1
    0x1p+0,         // 1
    0x1p+1,         // 2
    0x1.8p+2,       // 6
    0x1.8p+4,       // 24
    0x1.ep+6,       // 120
    0x1.68p+9,      // 720
    0x1.3bp+12,     // 5040
    0x1.3bp+15,     // 40320
    0x1.626p+18,    // 362880
    0x1.baf8p+21,   // 3628800
    0x1.308a8p+25,  // 39916800
    0x1.c8cfcp+28,  // 479001600
    0x1.7328ccp+32, // 6227020800
};

// The largest whole argument the table serves; Stirling's range starts just
// above it.
inline constexpr double TABLE_TO = 14.0;
static_assert(TABLE_TO + 1.0 == STIRLING_FROM);

// A short list of log_gamma values, searched from the front; when it is
// full, values are computed and not kept.
struct Cache {
    static constexpr int SLOTS = 8;
    int count = 0;
    double key[SLOTS];
    double value[SLOTS];
};

// std::log(x).
[[gnu::always_inline]] inline double log_of(Cache*, double x) { return std::log(x); }

// stirling_tail(x).
[[gnu::always_inline]] inline double tail_of(Cache*, double x) { return log_gamma_stirling::tail(x); }

// log_gamma(x), bit for bit, without a call for whole x >= 1 and x >= 15.
inline double log_gamma_inline(double x) {
    if (x >= STIRLING_FROM) return log_gamma_stirling::log_gamma(x, std::log(x));
    if (x >= 3.0 && x <= TABLE_TO) {
        const std::int32_t i = static_cast<std::int32_t>(x);
        if (static_cast<double>(i) == x) return std::log(FACTORIALS[i - 1]);
    }
    return log_gamma(x);
}

// log_gamma(x) computed and kept: the path of a value not yet in the list,
// out of line so that the lookups stay short.
[[gnu::noinline]] inline double computed(Cache* cache, double x) {
    const double v = log_gamma_inline(x);
    if (cache->count < Cache::SLOTS) {
        cache->key[cache->count] = x;
        cache->value[cache->count] = v;
        ++cache->count;
    }
    return v;
}

// log_gamma(x) from the list, computed and kept when absent. Keys compare
// as doubles: equal doubles other than zeros are the same bits, and
// log_gamma gives its sentinel for both zeros; a NaN finds nothing.
[[gnu::always_inline]] inline double log_gamma_of(Cache* cache, double x) {
    if (x == 1.0 || x == 2.0) return 0.0;
    for (int i = 0; i < cache->count; ++i) {
        if (cache->key[i] == x) return cache->value[i];
    }
    return computed(cache, x);
}

}  // namespace log_gamma_cache
