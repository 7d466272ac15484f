#!/usr/bin/env python3
"""Writes the reference tables for normal_cdf and hyper_cdf.

tests/data/normal_cdf_reference.txt
    Phi(x) = erfc(-x / sqrt 2) / 2 with mpmath at 50 significant digits, at
    the exact double x, rounded to the nearest double (subnormals included).
    Rows: x  Phi(x)  group.  Group 0 is the general table (a grid of step
    1/32 from -37.5 to 38, pseudo-random points, tiny arguments and the
    tail from -37.5 down to -37.64, where Phi falls below DBL_MIN); groups 1 to 4 are the two doubles on
    either side of an interval boundary of t = |x| / sqrt 2 (t = 0.46875 and
    t = 4, for x < 0 and x > 0), listed below-then-above.

tests/data/hyper_cdf_reference.txt
    P(X <= x) for the hypergeometric distribution as an exact rational sum
    of C(K, j) C(N - K, n - j) / C(N, n) over j from the bottom of the
    support to x (Python fractions), rounded to the nearest double.
    Rows: N  K  n  x  P.  Every x of the support from the bottom to the top
    is listed, for all (K, n) of a few small populations and for
    pseudo-random (K, n) of populations up to 500.

Run from the source tree: python3 tools/make_normal_hyper_reference.py
"""

import math
import os
import random
from fractions import Fraction

import mpmath

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data")

mpmath.mp.dps = 50


def to_double(v):
    """Nearest double to the mpf v, rounding once also in the subnormal range."""
    if v == 0:
        return 0.0
    if abs(v) < mpmath.mpf(2) ** -1022:
        units = int(mpmath.nint(v * mpmath.mpf(2) ** 1074))
        return math.ldexp(float(units), -1074)  # exact: |units| < 2^52
    return float(v)


def phi(x):
    return mpmath.erfc(-mpmath.mpf(x) / mpmath.sqrt(2)) / 2


def fmt(d):
    return "%.17g" % d


def boundary_pair(t_edge, sign):
    """The two adjacent doubles x of the given sign whose kernel argument
    t = |0.7071067811865476 * x| lies on either side of t_edge (ordered by x)."""
    inv_sqrt2 = 0.7071067811865476
    x = sign * t_edge * math.sqrt(2.0)
    # Walk to the last double with t <= t_edge, moving away from zero.
    toward = math.inf if sign > 0 else -math.inf
    back = -toward
    while abs(inv_sqrt2 * x) > t_edge:
        x = math.nextafter(x, back)
    while abs(inv_sqrt2 * math.nextafter(x, toward)) <= t_edge:
        x = math.nextafter(x, toward)
    inside, outside = x, math.nextafter(x, toward)
    return sorted([inside, outside])


def normal_table():
    rows = []
    xs = set()
    # Grid of step 1/32 over [-37.5, 38].
    for i in range(-1200, 1217):
        xs.add(i / 32.0)
    rng = random.Random(20240603)
    for _ in range(800):
        xs.add(rng.uniform(-37.5, 38.0))
    for _ in range(800):
        xs.add(rng.uniform(-6.0, 6.0))
    for _ in range(200):
        xs.add(rng.uniform(-1.0, 1.0))
    # Tiny arguments, around the point where t^2 is dropped, and the
    # 97.5 % point.
    for m in (5e-324, 1e-310, 1e-300, 1e-100, 1e-20, 4e-16, 5.9e-16, 6e-16, 1e-15, 1e-10, 1e-5, 1e-3):
        xs.add(m)
        xs.add(-m)
    xs.add(1.959963984540054)
    xs.add(-1.959963984540054)
    # The tail between -37.5 and the point where t^2 passes 708.3964185:
    # Phi crosses DBL_MIN near x = -37.51938 and is sub-normal beyond.
    for i in range(1, 15):
        xs.add(-37.5 - i * 0.01)
    for x in (-37.505, -37.515, -37.519, -37.5193, -37.5195, -37.6, -37.64):
        xs.add(x)
    for x in sorted(xs):
        rows.append((x, to_double(phi(x)), 0))
    group = 1
    for t_edge in (0.46875, 4.0):
        for sign in (-1.0, 1.0):
            for x in boundary_pair(t_edge, sign):
                rows.append((x, to_double(phi(x)), group))
            group += 1
    with open(os.path.join(DATA, "normal_cdf_reference.txt"), "w") as f:
        f.write("# Phi(x) from mpmath at 50 digits, rounded to double (tools/make_normal_hyper_reference.py)\n")
        f.write("# x  Phi(x)  group (0 general; 1-4 pairs straddling t = 0.46875 and t = 4, x < 0 then x > 0)\n")
        for x, p, g in rows:
            f.write("%s %s %d\n" % (fmt(x), fmt(p), g))
    return len(rows)


def hyper_rows(N, K, n):
    lo = max(0, n + K - N)
    hi = min(K, n)
    total = math.comb(N, n)
    acc = 0
    out = []
    for j in range(lo, hi + 1):
        acc += math.comb(K, j) * math.comb(N - K, n - j)
        out.append((N, K, n, j, float(Fraction(acc, total))))
    assert acc == total
    return out


def hyper_table():
    rows = []
    for N in (1, 2, 3, 4, 7, 10):
        for K in range(0, N + 1):
            for n in range(0, N + 1):
                rows += hyper_rows(N, K, n)
    rng = random.Random(31415)
    for N, count in ((20, 25), (50, 25), (100, 20), (200, 15), (300, 12), (500, 6)):
        for _ in range(count):
            rows += hyper_rows(N, rng.randint(0, N), rng.randint(0, N))
    # Wide, symmetric and lopsided shapes.
    for N, K, n in ((300, 150, 150), (301, 150, 151), (500, 250, 250), (400, 1, 399),
                    (400, 399, 1), (250, 3, 200), (250, 240, 30), (500, 499, 250)):
        rows += hyper_rows(N, K, n)
    with open(os.path.join(DATA, "hyper_cdf_reference.txt"), "w") as f:
        f.write("# Hypergeometric P(X <= x) as exact fractions, rounded to double (tools/make_normal_hyper_reference.py)\n")
        f.write("# N  K  n  x  P\n")
        for N, K, n, x, p in rows:
            f.write("%d %d %d %d %s\n" % (N, K, n, x, fmt(p)))
    return len(rows)


if __name__ == "__main__":
    os.makedirs(DATA, exist_ok=True)
    print("normal_cdf rows:", normal_table())
    print("hyper_cdf rows:", hyper_table())
