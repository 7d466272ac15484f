#!/usr/bin/env python3
"""Reference values for the remaining-lot model and the lot-size measures.

Writes tests/data/remaining_lot_reference.txt, every value an exact fraction
(printed to 25 digits):

  lot <second> <c1 r1 c2 n1 n2> <D> <N> <pa pa1 pa2 p2 pr1 asn asn_curtailed aoq aoq_left ati>
      second = whole: both samples drawn against the whole lot of N holding D
      (PROBACC2's lot-size model); remaining: the second sample from the
      N - n1 items the first left, holding D - x1. asn_curtailed by an item
      by item walk through the second sample (tools/make_measures_reference.py).
      aoq_left = E[defectives left in the lot after inspection] / N, found
      defectives replaced and rejected lots sorted: remaining lot, D - x1 - x2
      in a lot accepted with x1 and x2; whole lot, D minus the distinct
      defectives the two samples found, the second sample's x2 defectives
      being x2 of the D at random, so that they meet the first's x1 in o of
      them with o hypergeometric (D, x1, x2), summed over o.
  ends <model> <c1 r1 c2 n1 n2> <N> <pa1 p2 pr1 asn asn_curtailed>
      at p = 1 (binomial, N = 0) or D = N: x1 = n1 for certain, and a
      second sample inspected to the c2 - n1 + 1-th defective.
  small_pa2 <model> <c1 r1 c2 n1 n2> <x> <N> <pa> <pa2>
      plans whose Pa2 is far below Pa (binomial: x = p, the exact value of
      the double; lot: x = D, both samples against the whole lot).
  published <c1 r1 c2 n1 n2> <D> <N> <whole> <remaining>
      six decimals as the peers print them (the remaining-lot value is the
      one of OC2c-type functions and textbooks).

Usage: python3 tools/make_remaining_lot_reference.py  (from the source tree's root)
"""
from fractions import Fraction
from math import comb
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_measures_reference import binomial_pmf, hyper_pmf, text  # noqa: E402


def hyper_cdf(c, n, D, N):
    return sum((hyper_pmf(k, n, D, N) for k in range(0, min(c, n) + 1)), Fraction(0)) if c >= 0 else Fraction(0)


def second_lot(second, D, N, n1, k):
    """The lot the second sample is drawn from after x1 = k: (N', D')."""
    return (N - n1, D - k) if second == "remaining" else (N, D)


def curtailed_items(D2, N2, need, n2):
    """Expected items of a second sample of n2 from N2 holding D2, inspected
    one by one until the need-th defective: item by item."""
    if need <= 0:
        return Fraction(0)
    alive = {0: Fraction(1)}
    expected = Fraction(0)
    for i in range(n2):
        expected += sum(alive.values())
        step = {}
        for y, w in alive.items():
            d = Fraction(D2 - y, N2 - i)
            if y + 1 < need:
                step[y + 1] = step.get(y + 1, 0) + w * d
            step[y] = step.get(y, 0) + w * (1 - d)
        alive = step
    return expected


def left_whole(D, k, j):
    """E[defectives left] after first-sample count k and second-sample count j
    drawn independently from the whole lot: D - (k + j - overlap)."""
    if D == 0:
        return Fraction(0)
    total = Fraction(0)
    for o in range(0, min(k, j) + 1):
        w = Fraction(comb(k, o) * comb(D - k, j - o), comb(D, j))
        total += w * (D - (k + j - o))
    return total


def lot_measures(second, plan, D, N):
    c1, r1, c2, n1, n2 = plan
    h1 = lambda k: hyper_pmf(k, n1, D, N)
    pa1 = hyper_cdf(c1, n1, D, N)
    p2 = sum((h1(k) for k in range(c1 + 1, r1)), Fraction(0))
    pr1 = 1 - pa1 - p2
    pa2 = Fraction(0)
    asn_c = Fraction(n1)
    left = sum((h1(k) * (D - k) for k in range(0, c1 + 1)), Fraction(0))
    for k in range(c1 + 1, r1):
        if h1(k) == 0:
            continue
        N2, D2 = second_lot(second, D, N, n1, k)
        pa2 += h1(k) * hyper_cdf(c2 - k, n2, D2, N2)
        asn_c += h1(k) * curtailed_items(D2, N2, c2 - k + 1, n2)
        for j in range(0, c2 - k + 1):
            w = hyper_pmf(j, n2, D2, N2)
            if w:
                left += h1(k) * w * ((D - k - j) if second == "remaining" else left_whole(D, k, j))
    pa = pa1 + pa2
    asn = n1 + n2 * p2
    aoq = Fraction(D, N) * (pa1 * (N - n1) + pa2 * (N - n1 - n2)) / N
    ati = n1 * pa1 + (n1 + n2) * pa2 + N * (1 - pa)
    return [pa, pa1, pa2, p2, pr1, asn, asn_c, aoq, left / N, ati]


def end_measures(plan):
    """x1 = n1 and every item of the second sample defective."""
    c1, r1, c2, n1, n2 = plan
    accept, reject = n1 <= c1, n1 >= r1 and n1 > c1
    second = not accept and not reject
    pa1, p2, pr1 = int(accept), int(second), int(reject)
    # The walk item by item: every item defective, the need-th ends it.
    need = c2 - n1 + 1
    items = min(n2, max(0, need)) if second else 0
    return [pa1, p2, pr1, n1 + n2 * p2, n1 + items]


LOT_CASES = [
    # plan, D, N
    ((0, 2, 1, 13, 13), 1, 100),
    ((0, 2, 1, 13, 13), 5, 100),
    ((1, 4, 4, 50, 100), 10, 1000),
    ((1, 4, 4, 50, 100), 30, 1000),
    ((0, 3, 2, 20, 40), 1, 60),
    ((0, 3, 2, 20, 40), 4, 60),
    ((2, 9, 9, 10, 5), 15, 20),
    ((1, 5, 3, 10, 10), 6, 40),  # r1 > c2 + 1
    ((0, 8, 6, 5, 10), 9, 30),  # r1 > n1
    ((1, 12, 3, 8, 6), 7, 25),  # r1 > c2 + 1 and r1 > n1
    ((2, 6, 5, 30, 30), 8, 80),
    ((2, 6, 5, 30, 30), 79, 80),
]
# D = N in the remaining-lot model only (the whole-lot one keeps PROBACC2's 0).
REMAINING_AT_END = [
    ((5, 8, 9, 3, 10), 13, 13),  # accepts every lot
    ((1, 9, 6, 6, 12), 20, 20),  # r1 > n1: the second sample, then rejection
    ((0, 9, 8, 4, 4), 8, 8),  # r1 > n1 and c2 >= n1 + n2: accepted after the second sample
]
END_CASES = [
    ((1, 9, 6, 6, 12), 0),  # r1 > n1: P2 = 1 at p = 1
    ((1, 9, 6, 6, 12), 20),
    ((5, 8, 9, 3, 10), 13),  # c1 >= n1
    ((1, 4, 4, 50, 100), 0),  # rejected on the first sample
    ((0, 9, 20, 4, 30), 0),  # n1 > c2 - n2: the second sample inspected to its end
    ((3, 9, 2 + 3 + 4, 3 + 2, 6), 40),  # n1 <= c2: c2 - n1 + 1 items of the second sample
]
SMALL_PA2 = [
    ("binomial", (5, 7, 6, 20, 20), 0.001, 0),
    ("binomial", (2, 5, 4, 200, 200), 1e-4, 0),
    ("lot", (5, 7, 6, 20, 20), 100, 100000),
]


def small_pa2(model, plan, x, N):
    c1, r1, c2, n1, n2 = plan
    if model == "binomial":
        p = Fraction(x)
        pmf = lambda k, n: binomial_pmf(k, n, p)
    else:
        pmf = lambda k, n: hyper_pmf(k, n, x, N)
    cdf = lambda c, n: sum((pmf(k, n) for k in range(0, min(c, n) + 1)), Fraction(0)) if c >= 0 else Fraction(0)
    pa2 = sum((pmf(k, n1) * cdf(c2 - k, n2) for k in range(c1 + 1, r1)), Fraction(0))
    return [cdf(c1, n1) + pa2, pa2]


PUBLISHED = [
    # The small-lot example that tells the two models apart: n1 = n2 = 13,
    # c1 = 0, r1 = 2, c2 = 1, N = 100, D = 1.
    ((0, 2, 1, 13, 13), 1, 100, "0.983100", "1.000000"),
]


def main():
    out = ["# Remaining-lot model and lot-size measures for tests/test_remaining_lot.cpp,"
           " written by tools/make_remaining_lot_reference.py."]
    for second in ("whole", "remaining"):
        for plan, D, N in LOT_CASES + (REMAINING_AT_END if second == "remaining" else []):
            values = lot_measures(second, plan, D, N)
            out.append(" ".join(["lot", second, *map(str, plan), str(D), str(N), *map(text, values)]))
    for plan, N in END_CASES:
        out.append(" ".join(["ends", "binomial" if N == 0 else "lot", *map(str, plan), str(N),
                             *map(str, end_measures(plan))]))
    for model, plan, x, N in SMALL_PA2:
        out.append(" ".join(["small_pa2", model, *map(str, plan), repr(x), str(N), *map(text, small_pa2(model, plan, x, N))]))
    for plan, D, N, whole, remaining in PUBLISHED:
        # The six decimals are the peers'; check them against the exact values.
        assert f"{float(lot_measures('whole', plan, D, N)[0]):.6f}" == whole
        assert f"{float(lot_measures('remaining', plan, D, N)[0]):.6f}" == remaining
        out.append(" ".join(["published", *map(str, plan), str(D), str(N), whole, remaining]))
    path = os.path.join("tests", "data", "remaining_lot_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", path, len(out) - 1, "rows")


if __name__ == "__main__":
    main()
