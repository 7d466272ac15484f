#!/usr/bin/env python3
"""Reference values for the plan measures of the probacc2 tool.

Writes tests/data/measures_reference.txt, every value exact (Python fractions,
p taken as the exact value of the double the tool passes) unless said:

  double <model> <c1 r1 c2 n1 n2> <x> <L> <pa pa1 pa2 p2 pr1 asn asn_curtailed aoq ati>
      model binomial (x = p, L the lot size of rectifying inspection) or lot
      (x = D, L = N, p = D / N). asn_curtailed comes from a direct
      enumeration: item by item through the second sample, stopping at the
      defective that makes rejection certain (a first-sample count above c2
      rejects at once). In the lot-size model both samples are drawn against
      the whole lot of N holding D, as PROBACC2 models them; the second
      sample's items one by one without replacement.
  single <model> <n c> <x> <L> <pa aoq ati>
  aoql double <model> <c1 r1 c2 n1 n2> <L> <aoql> <x>
  aoql single <model> <n c> <L> <aoql> <x>
      the largest AOQ over p (mpmath, 50 digits: a fine grid, then golden
      section on the exact polynomial) or over whole D (exact, every D).

Usage: python3 tools/make_measures_reference.py  (from the source tree's root)
"""
from fractions import Fraction
from math import comb
import os

import mpmath

mpmath.mp.dps = 50


def binomial_pmf(k, n, p):
    return comb(n, k) * p**k * (1 - p) ** (n - k) if 0 <= k <= n else 0 * p


def hyper_pmf(k, n, D, N):
    if k < 0 or k > n or k > D or n - k > N - D:
        return Fraction(0)
    return Fraction(comb(D, k) * comb(N - D, n - k), comb(N, n))


class Counts:
    """x1 and x2 of one model at one quality."""

    def __init__(self, model, x, N):
        self.model, self.x, self.N = model, x, N

    def pmf(self, k, n):
        if self.model == "binomial":
            return binomial_pmf(k, n, self.x)
        return hyper_pmf(k, n, self.x, self.N)

    def cdf(self, c, n):
        return sum((self.pmf(k, n) for k in range(0, min(c, n) + 1)), 0 * self.pmf(0, n)) if c >= 0 else 0

    def next_defective(self, inspected, found):
        """P(the next item of the second sample is defective)."""
        if self.model == "binomial":
            return self.x
        return Fraction(self.x - found, self.N - inspected)

    def fraction(self):
        return self.x if self.model == "binomial" else Fraction(self.x, self.N)


def curtailed_second_items(counts, k, c2, n2):
    """Expected items of the second sample inspected after x1 = k, item by item."""
    need = c2 - k + 1  # defectives that make rejection certain
    if need <= 0:
        return 0
    # alive[y]: P(y defectives found so far and inspection still going)
    alive = {0: 1}
    expected = 0
    for i in range(n2):
        expected += sum(alive.values())  # item i + 1 is inspected
        step = {}
        for y, w in alive.items():
            d = counts.next_defective(i, y)
            if y + 1 < need:
                step[y + 1] = step.get(y + 1, 0) + w * d
            step[y] = step.get(y, 0) + w * (1 - d)
        alive = step
    return expected


def double_measures(model, plan, x, L):
    c1, r1, c2, n1, n2 = plan
    counts = Counts(model, x, L)
    pa1 = counts.cdf(c1, n1)
    p2 = sum((counts.pmf(k, n1) for k in range(c1 + 1, r1)), 0 * pa1)
    pr1 = 1 - pa1 - p2
    pa2 = sum((counts.pmf(k, n1) * counts.cdf(c2 - k, n2) for k in range(c1 + 1, r1)), 0 * pa1)
    pa = pa1 + pa2
    asn = n1 + n2 * p2
    asn_c = n1 + sum(
        (counts.pmf(k, n1) * curtailed_second_items(counts, k, c2, n2) for k in range(c1 + 1, r1)), 0 * pa1
    )
    f = counts.fraction()
    aoq = f * (pa1 * (L - n1) + pa2 * (L - n1 - n2)) / L
    ati = n1 * pa1 + (n1 + n2) * pa2 + L * (1 - pa)
    return [pa, pa1, pa2, p2, pr1, asn, asn_c, aoq, ati]


def single_measures(model, plan, x, L):
    n, c = plan
    counts = Counts(model, x, L)
    pa = counts.cdf(c, n)
    f = counts.fraction()
    return [pa, f * pa * (L - n) / L, n * pa + L * (1 - pa)]


def aoq_of(kind, model, plan, x, L):
    if kind == "double":
        return double_measures(model, plan, x, L)[7]
    return single_measures(model, plan, x, L)[1]


def aoql(kind, model, plan, L):
    if model == "lot":
        values = [(aoq_of(kind, model, plan, D, L), D) for D in range(0, L + 1)]
        best = max(v for v, _ in values)
        return best, min(D for v, D in values if v == best)
    f = lambda p: aoq_of(kind, model, plan, mpmath.mpf(p), L)
    grid = [mpmath.mpf(i) / 4000 for i in range(4001)]
    i = max(range(len(grid)), key=lambda j: f(grid[j]))
    a, c = grid[max(i - 1, 0)], grid[min(i + 1, len(grid) - 1)]
    g = (mpmath.sqrt(5) - 1) / 2
    for _ in range(240):
        x1, x2 = c - g * (c - a), a + g * (c - a)
        if f(x1) < f(x2):
            a = x1
        else:
            c = x2
    p = (a + c) / 2
    return f(p), p


def text(v):
    return mpmath.nstr(mpmath.mpf(v.numerator) / v.denominator if isinstance(v, Fraction) else mpmath.mpf(v), 25)


DOUBLE_CASES = [
    # model, plan, quality, lot size
    ("binomial", (1, 4, 4, 50, 100), 0.02, 1000),
    ("binomial", (1, 4, 4, 50, 100), 0.05, 1000),
    ("binomial", (0, 2, 1, 5, 5), 0.1, 20),
    ("binomial", (1, 5, 3, 10, 10), 0.1, 50),  # r1 > c2 + 1
    ("binomial", (0, 8, 6, 5, 10), 0.3, 40),  # r1 > n1
    ("binomial", (1, 12, 3, 8, 6), 0.2, 30),  # r1 > c2 + 1 and r1 > n1
    ("binomial", (2, 5, 4, 108, 108), 0.01, 2000),
    ("binomial", (2, 5, 4, 108, 108), 0.05, 2000),
    ("binomial", (5, 7, 6, 3, 4), 0.2, 10),  # c1 >= n1
    ("binomial", (0, 3, 2, 20, 40), 1e-4, 100),
    ("lot", (0, 2, 1, 5, 5), 3, 10),
    ("lot", (1, 4, 4, 50, 100), 10, 1000),
    ("lot", (2, 9, 9, 10, 5), 15, 20),
    ("lot", (1, 5, 3, 10, 10), 6, 40),  # r1 > c2 + 1
    ("lot", (0, 8, 6, 5, 10), 9, 30),  # r1 > n1
    ("lot", (1, 12, 3, 8, 6), 7, 25),  # r1 > c2 + 1 and r1 > n1
    ("lot", (0, 3, 2, 20, 40), 1, 60),
]
SINGLE_CASES = [
    ("binomial", (50, 2), 0.03, 500),
    ("binomial", (8, 8), 0.5, 20),  # c >= n
    ("lot", (20, 1), 4, 100),
]
AOQL_DOUBLE = [
    ("binomial", (1, 4, 4, 50, 100), 1000),
    ("binomial", (0, 2, 1, 5, 5), 20),
    ("binomial", (1, 5, 3, 10, 10), 50),
    ("lot", (1, 4, 4, 50, 100), 1000),
    ("lot", (0, 2, 1, 5, 5), 10),
    ("lot", (1, 5, 3, 10, 10), 40),
]
AOQL_SINGLE = [("binomial", (50, 2), 500), ("lot", (20, 1), 100)]


def quality(model, x):
    return Fraction(x) if model == "binomial" else x


def main():
    out = ["# Plan measures for tests/test_measures.cpp, written by tools/make_measures_reference.py."]
    for model, plan, x, L in DOUBLE_CASES:
        values = double_measures(model, plan, quality(model, x), L)
        out.append(" ".join(["double", model, *map(str, plan), repr(x), str(L), *map(text, values)]))
    for model, plan, x, L in SINGLE_CASES:
        values = single_measures(model, plan, quality(model, x), L)
        out.append(" ".join(["single", model, *map(str, plan), repr(x), str(L), *map(text, values)]))
    for kind, cases in (("double", AOQL_DOUBLE), ("single", AOQL_SINGLE)):
        for model, plan, L in cases:
            best, at = aoql(kind, model, plan, L)
            out.append(" ".join(["aoql", kind, model, *map(str, plan), str(L), text(best), text(at)]))
    path = os.path.join("tests", "data", "measures_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", path, len(out) - 1, "rows")


if __name__ == "__main__":
    main()
