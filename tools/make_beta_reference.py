#!/usr/bin/env python3
"""Reference values for beta_ratio: tests/data/beta_ratio_reference.txt.

Three kinds of rows, all with x, a, b exactly representable doubles:

  kind 0: I_x(a, b) and the density f(x; a, b) from mpmath at 60 digits, over
          a grid of a, b from 0.5 to 1e6 (fractional and whole) and points x
          spread over (0, 1) and around the mean in units of the standard
          deviation. I_x comes from mpmath.betainc(regularized=True) where its
          series converges (a, b up to 100); beyond, from the all-positive
          series
              I_x(a, b) = x^a (1-x)^b / (a B(a, b)) 2F1(a+b, 1; a+1; x),
          summed term by term in mpmath, on whichever of x and 1 - x needs
          fewer terms (the complement only where it keeps the digits of a
          small ratio). Points where both work are checked against each other.
  kind 1: whole a, b: I_x(a, b) = P(X >= a), X binomial with a+b-1 trials and
          success probability x, and the density
          (a+b-1) C(a+b-2, a-1) x^(a-1) (1-x)^(b-1), both as exact fractions,
          rounded once to double.
  kind 2: as kind 0, at points next to the mean of large-parameter pairs,
          where the continued fraction needs more than its 399 passes and the
          cube-root normal approximation answers instead.

Row format: kind x a b ratio density, doubles with 17 significant digits.
Usage: python3 tools/make_beta_reference.py [output path]
"""
import math
import os
import sys
from fractions import Fraction

import mpmath as mp

mp.mp.dps = 60

GRID_AB = [0.5, 1.0, 1.5, 2.0, 3.0, 7.25, 10.0, 24.5, 60.0, 100.0, 333.75,
           1000.0, 4999.5, 12345.0, 100000.0, 1000000.0]
FIXED_X = [1e-6, 0.01, 0.2, 0.5, 0.8, 0.99, 0.999999]
SD_STEPS = [-6.0, -2.0, -0.5, 0.0, 0.5, 2.0, 6.0]

# (a, b, offsets from the mean in standard deviations)
FALLBACK_CASES = [(1000000.0, 1000000.0, [-0.3, -0.01, 0.01, 0.3]),
                  (1000000.0, 500000.0, [-0.1, 0.01, 0.1])]

BINOMIAL_AB = [1, 2, 3, 5, 10, 17, 40, 100, 200]
BINOMIAL_X = [1e-3, 0.05, 0.3, 0.5, 0.7, 0.95, 0.999]


def fmt(v):
    return "%.17g" % float(v)


def series_sum(a, b, x):
    """x^a (1-x)^b / (a B(a, b)) * sum_n (a+b)_n / (a+1)_n x^n, all terms
    positive: I_x(a, b) for any x in (0, 1)."""
    a, b, x = mp.mpf(a), mp.mpf(b), mp.mpf(x)
    term = mp.mpf(1)
    total = mp.mpf(1)
    n = 0
    while True:
        term *= (a + b + n) / (a + 1 + n) * x
        total += term
        n += 1
        if (a + b + n) * x < a + 1 + n and term < total * mp.mpf(10) ** -(mp.mp.dps + 5):
            break
    log_pref = a * mp.log(x) + b * mp.log1p(-x) - mp.log(a) - mp.log(mp.beta(a, b))
    return mp.exp(log_pref) * total


def series_terms(a, b, x):
    """Rough count of terms: the climb to the largest term, then the
    geometric decay with ratio x."""
    climb = max(0.0, ((a + b) * x - a) / (1.0 - x))
    return climb + 150.0 / -math.log(x)


def ratio_series(a, b, x):
    """The faster of the two routes; the complement 1 - I_(1-x)(b, a) only
    where it does not cancel away the digits of a small ratio."""
    if series_terms(a, b, x) > series_terms(b, a, 1.0 - x):
        value = 1 - series_sum(b, a, 1 - mp.mpf(x))
        if value > mp.mpf(10) ** -20:
            return value
    return series_sum(a, b, x)


def ratio_mpmath(a, b, x):
    try:
        return mp.betainc(a, b, 0, x, regularized=True)
    except mp.libmp.NoConvergence:
        return None


def density_mpmath(a, b, x):
    a, b, x = mp.mpf(a), mp.mpf(b), mp.mpf(x)
    return mp.exp((a - 1) * mp.log(x) + (b - 1) * mp.log1p(-x) - mp.log(mp.beta(a, b)))


def grid_points(a, b):
    mean = a / (a + b)
    sd = math.sqrt(a * b / ((a + b) ** 2 * (a + b + 1)))
    xs = set(FIXED_X)
    for k in SD_STEPS:
        x = mean + k * sd
        if 0.0 < x < 1.0:
            xs.add(x)
    return sorted(xs)


def mpmath_rows():
    rows = []
    cases = [(0, a, b, grid_points(a, b)) for a in GRID_AB for b in GRID_AB]
    for a, b, steps in FALLBACK_CASES:
        mean = a / (a + b)
        sd = math.sqrt(a * b / ((a + b) ** 2 * (a + b + 1)))
        cases.append((2, a, b, [mean + k * sd for k in steps]))
    for kind, a, b, xs in cases:
        for x in xs:
            direct = ratio_mpmath(a, b, x) if max(a, b) <= 100 else None
            series = ratio_series(a, b, x)
            if direct is not None:
                scale = max(abs(direct), mp.mpf(10) ** -300)
                if abs(direct - series) > mp.mpf(10) ** -30 * scale:
                    raise SystemExit("reference mismatch at a=%r b=%r x=%r" % (a, b, x))
            value = direct if direct is not None else series
            rows.append((kind, x, a, b, value, density_mpmath(a, b, x)))
    return rows


def binomial_rows():
    rows = []
    for a in BINOMIAL_AB:
        for b in BINOMIAL_AB:
            n = a + b - 1
            for xf in BINOMIAL_X:
                x = Fraction(xf)
                tail = sum(math.comb(n, i) * x**i * (1 - x) ** (n - i) for i in range(a, n + 1))
                dens = n * math.comb(n - 1, a - 1) * x ** (a - 1) * (1 - x) ** (b - 1)
                rows.append((1, xf, float(a), float(b), tail, dens))
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "data",
                                                             "beta_ratio_reference.txt")
    rows = mpmath_rows() + binomial_rows()
    with open(out, "w") as f:
        f.write("# beta_ratio reference, written by tools/make_beta_reference.py\n")
        f.write("# kind x a b ratio density\n")
        f.write("# kind 0: mpmath at 60 digits; kind 2: the same near the mean of large a, b;\n")
        f.write("# kind 1: exact binomial sums (fractions)\n")
        for kind, x, a, b, ratio, dens in rows:
            f.write("%d %s %s %s %s %s\n" % (kind, fmt(x), fmt(a), fmt(b), fmt(ratio), fmt(dens)))


if __name__ == "__main__":
    main()
