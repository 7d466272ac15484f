#!/usr/bin/env python3
"""Reference AOQLs: plans whose AOQ has more than one peak, and the AOQ of the
defectives left after inspection in the lot-size model.

Writes tests/data/aoql_reference.txt:

  binomial <c1 r1 c2 n1 n2> <L> <aoql> <p>
      the largest AOQ = p (Pa1 (L - n1) + Pa2 (L - n1 - n2)) / L over p, with
      mpmath (50 digits): every local maximum of a grid of 20000 steps on
      [0, 1] refined by golden section on the exact polynomial, the largest
      kept.
  lot <second> <c1 r1 c2 n1 n2> <N> <aoql> <D> <aoql_left> <D>
      over every whole D, exact fractions (tools/make_remaining_lot_reference.py):
      the AOQ with p = D / N, and the expected defectives left after
      inspection over N; the first D where each is reached.
  single <n c> <N> <aoql> <D> <aoql_left> <D>
      a single plan in the lot-size model, the same two.

Usage: python3 tools/make_aoql_reference.py  (from the source tree's root)
"""
from fractions import Fraction
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_measures_reference import binomial_pmf, hyper_pmf, text  # noqa: E402
from make_remaining_lot_reference import lot_measures  # noqa: E402

mpmath.mp.dps = 50


def binomial_aoq(plan, p, L):
    c1, r1, c2, n1, n2 = plan
    cdf = lambda c, n: sum((binomial_pmf(k, n, p) for k in range(0, min(c, n) + 1)), 0 * p) if c >= 0 else 0 * p
    pa1 = cdf(c1, n1)
    pa2 = sum((binomial_pmf(k, n1, p) * cdf(c2 - k, n2) for k in range(c1 + 1, r1)), 0 * p)
    return p * (pa1 * (L - n1) + pa2 * (L - n1 - n2)) / L


def binomial_aoql(plan, L):
    f = lambda p: binomial_aoq(plan, mpmath.mpf(p), L)
    steps = 20000
    grid = [mpmath.mpf(i) / steps for i in range(steps + 1)]
    values = [f(p) for p in grid]
    best = (mpmath.mpf(0), mpmath.mpf(0))
    g = (mpmath.sqrt(5) - 1) / 2
    for i in range(1, steps):
        if not (values[i] >= values[i - 1] and values[i] > values[i + 1]):
            continue
        a, c = grid[i - 1], grid[i + 1]
        for _ in range(200):
            x1, x2 = c - g * (c - a), a + g * (c - a)
            if f(x1) < f(x2):
                a = x1
            else:
                c = x2
        p = (a + c) / 2
        best = max(best, (f(p), p))
    return best


def first_max(pairs):
    best = max(v for v, _ in pairs)
    return best, min(x for v, x in pairs if v == best)


def lot_aoqls(second, plan, N):
    rows = [lot_measures(second, plan, D, N) for D in range(0, N + 1)]
    if second == "whole":
        rows[N][7] = rows[N][8] = Fraction(0)  # PROBACC2's P(accept) = 0 at D = N
    return first_max([(r[7], D) for D, r in enumerate(rows)]) + first_max([(r[8], D) for D, r in enumerate(rows)])


def single_aoqls(n, c, N):
    def measures(D):
        pa = sum((hyper_pmf(k, n, D, N) for k in range(0, c + 1)), Fraction(0))
        left = sum((hyper_pmf(k, n, D, N) * (D - k) for k in range(0, c + 1)), Fraction(0))
        return Fraction(D, N) * pa * (N - n) / N, left / N
    rows = [measures(D) for D in range(0, N + 1)]
    return first_max([(a, D) for D, (a, _) in enumerate(rows)]) + first_max([(b, D) for D, (_, b) in enumerate(rows)])


BINOMIAL = [
    # The AOQ rises to a peak near p = 0.045 while the first sample accepts,
    # falls, and rises to a lower one near p = 0.09 through the second.
    ((0, 2, 50, 10, 1000), 1000000),
    ((1, 4, 4, 50, 100), 1000),  # one peak
]
LOT = [
    ((1, 4, 4, 50, 100), 1000),
    ((0, 2, 1, 13, 13), 100),
    ((0, 3, 2, 20, 40), 60),
    ((2, 6, 5, 30, 30), 80),
]
SINGLE = [(5, 1, 10), (20, 1, 100)]


def main():
    out = ["# AOQL references for tests/test_aoql.cpp, written by tools/make_aoql_reference.py."]
    for plan, L in BINOMIAL:
        best, at = binomial_aoql(plan, L)
        out.append(" ".join(["binomial", *map(str, plan), str(L), text(best), text(at)]))
    for second in ("whole", "remaining"):
        for plan, N in LOT:
            a, d, left, d_left = lot_aoqls(second, plan, N)
            out.append(" ".join(["lot", second, *map(str, plan), str(N), text(a), str(d), text(left), str(d_left)]))
    for n, c, N in SINGLE:
        a, d, left, d_left = single_aoqls(n, c, N)
        out.append(" ".join(["single", str(n), str(c), str(N), text(a), str(d), text(left), str(d_left)]))
    path = os.path.join("tests", "data", "aoql_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", path, len(out) - 1, "rows")


if __name__ == "__main__":
    main()
