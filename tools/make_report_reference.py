#!/usr/bin/env python3
"""Reference values for the report's end-to-end test (tests/test_cli_report.cpp).
Writes tests/data/report_reference.txt, one line a case:
  indifference binomial <c1 r1 c2 n1 n2> <p>
      the p where the binomial P(accept) falls to one half: bisection on the
      exact polynomial with mpmath at 50 digits (tools/make_cli_reference.py);
  indifference lot <c1 r1 c2 n1 n2 N> <D>
      lot-size model (the second sample from the whole lot): the largest D
      with P(accept) >= 1/2, in exact fractions;
  indifference remaining <c1 r1 c2 n1 n2 N> <D>
      the same with the second sample from the N - n1 items the first left,
      holding D - x1 defectives.
Usage: python3 tools/make_report_reference.py  (from the source tree's root)
"""
from fractions import Fraction
from math import comb
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_cli_reference import binomial_root, hyper_pa  # noqa: E402

BINOMIAL_PLANS = [(1, 4, 4, 50, 100), (0, 3, 3, 50, 50), (0, 2, 1, 5, 5), (2, 9, 9, 10, 5)]
LOT_PLANS = [(1, 4, 4, 50, 100, 1000), (0, 2, 1, 5, 5, 10), (0, 3, 3, 50, 50, 1200), (0, 2, 1, 13, 13, 100)]


REMAINING_PLANS = [(1, 4, 4, 50, 100, 1000), (0, 2, 1, 13, 13, 100), (0, 3, 3, 50, 50, 1200)]


def hyper_pmf(k, n, D, N):
    if k < 0 or k > n or k > D or n - k > N - D:
        return Fraction(0)
    return Fraction(comb(D, k) * comb(N - D, n - k), comb(N, n))


def remaining_pa(c1, r1, c2, n1, n2, D, N):
    total = sum((hyper_pmf(k, n1, D, N) for k in range(0, c1 + 1)), Fraction(0))
    for x1 in range(c1 + 1, r1):
        second = sum((hyper_pmf(k, n2, D - x1, N - n1) for k in range(0, c2 - x1 + 1)), Fraction(0))
        total += hyper_pmf(x1, n1, D, N) * second
    return total


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "tests", "data", "report_reference.txt")
    lines = ["# Indifference qualities (P(accept) = 1/2) for tests/test_cli_report.cpp, "
             "written by tools/make_report_reference.py."]
    for plan in BINOMIAL_PLANS:
        p = binomial_root(plan, mpmath.mpf(1) / 2)
        lines.append("indifference binomial %s %s" % (" ".join(map(str, plan)), mpmath.nstr(p, 20)))
    for plan in LOT_PLANS:
        N = plan[5]
        D = max(D for D in range(N + 1) if hyper_pa(*plan[:5], D, N) >= Fraction(1, 2))
        lines.append("indifference lot %s %d" % (" ".join(map(str, plan)), D))
    for plan in REMAINING_PLANS:
        N = plan[5]
        D = max(D for D in range(N + 1) if remaining_pa(*plan[:5], D, N) >= Fraction(1, 2))
        lines.append("indifference remaining %s %d" % (" ".join(map(str, plan)), D))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
