// The searches over whole numbers that the plan analysis shares: the first
// whole number at which a monotone test passes (bisection, or galloping up or
// down and bisection), and the peak of a unimodal function (ternary steps).
#pragma once

#include <cmath>
#include <optional>

namespace plans {

// The smallest whole n in (bad, good] with passes(n), given that the test
// fails at bad, passes at good, and passes at every n above one where it
// passes: bisection. passes returns nullopt to end the search at once (a
// failed call); the result is then meaningless.
template <class Passes>
double bisect_first_pass(double bad, double good, Passes&& passes) {
    while (good - bad > 1) {
        const double mid = std::floor(bad + (good - bad) / 2);
        const std::optional<bool> passed = passes(mid);
        if (!passed) break;
        (*passed ? good : bad) = mid;
    }
    return good;
}

// The same, galloping up from bad first (bad + 1, bad + 3, bad + 7, ...)
// while the probe stays below good, then bisecting the last step: fewer
// tests when the answer lies near bad.
template <class Passes>
double gallop_first_pass(double bad, double good, Passes&& passes) {
    for (double step = 1; bad + step < good; step *= 2) {
        const std::optional<bool> passed = passes(bad + step);
        if (!passed) return good;
        if (*passed) {
            good = bad + step;
            break;
        }
        bad += step;
    }
    return bisect_first_pass(bad, good, passes);
}

// The same, galloping down from good first (good - 1, good - 3, good - 7,
// ...) while the probe stays above bad, then bisecting the last step: fewer
// tests when the answer lies near good.
template <class Passes>
double gallop_down_first_pass(double bad, double good, Passes&& passes) {
    for (double step = 1; good - step > bad; step *= 2) {
        const std::optional<bool> passed = passes(good - step);
        if (!passed) return good;
        if (!*passed) {
            bad = good - step;
            break;
        }
        good -= step;
    }
    return bisect_first_pass(bad, good, passes);
}

// The peak of f over whole x in [lo, hi], f unimodal there: ternary steps
// keeping ties to the left, then the last few x read one by one. value is the
// largest f seen and x the first x where it was seen; NaN from f ends the
// search with value NaN.
struct Peak {
    double value = 0;
    double x = 0;
};
template <class F>
Peak whole_peak(double lo, double hi, F&& f, Peak best = {}) {
    auto see = [&](double x) {
        const double v = f(x);
        if (std::isnan(v)) best.value = NAN;
        if (v > best.value) best = {v, x};
        return v;
    };
    while (hi - lo > 3 && !std::isnan(best.value)) {
        const double m1 = lo + std::floor((hi - lo) / 3), m2 = hi - std::floor((hi - lo) / 3);
        if (see(m1) < see(m2))
            lo = m1;
        else
            hi = m2;
    }
    for (double x = lo; x <= hi && !std::isnan(best.value); x += 1) see(x);
    return best;
}

}  // namespace plans
