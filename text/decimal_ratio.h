// Numbers as ratios of whole numbers with a power-of-ten denominator
// (0.25 = 25 / 100), for grids and axis ticks: i * numerator / denominator,
// with both products exact below 2^53, is the double nearest to the decimal
// i * value, so the grid points print as short decimals. And the "nice"
// round values such grids step by.
#pragma once

#include <span>

namespace text {

struct DecimalRatio {
    double numerator = 0;
    double denominator = 1;
    double value() const { return numerator / denominator; }
    // i times the value, rounded once.
    double at(double i) const { return (i * numerator) / denominator; }
};

// The power of ten of x's leading digit: floor(log10(x)), for x > 0.
int decimal_exponent(double x);

// The smallest m * 10^e at least x (to 1e-12 relative), e the decimal
// exponent of x, for the mantissas m given in hundredths in increasing order
// (100 for 1, 250 for 2.5); 10^(e + 1) when none of them reaches x. {1, 1}
// for an x that is not positive and finite.
DecimalRatio nice_ceiling(double x, std::span<double const> hundredths);

// x as written in its shortest decimal (0.05 -> 5 / 100); x over 1 when it
// has no such short form (more than 2^53 in the numerator, or a denominator
// past 10^22).
DecimalRatio decimal_ratio(double x);

}  // namespace text
