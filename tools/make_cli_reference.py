#!/usr/bin/env python3
"""Reference values for the end-to-end test of the probacc2 tool.

Writes tests/data/cli_reference.txt:

  value <count> <args...> <P(accept)>
      exact acceptance probabilities (Python fractions; p taken as the exact
      value of the double the tool passes) of double-sampling plans;
  risk binomial <c1 r1 c2 n1 n2> <target> <p>
      the p where the binomial P(accept) equals target, found by bisection on
      the exact polynomial with mpmath at 50 digits;
  risk lot <c1 r1 c2 n1 n2 N> <target> <D>
      lot-size model: the largest D with P(accept) >= 0.95, or the smallest
      with P(accept) <= 0.10 (exact fractions).

Both samples are judged against the whole lot in the lot-size model: x1 and
x2 are hypergeometric with the same N and D, for sample sizes n1 and n2.

Usage: python3 tools/make_cli_reference.py  (from the source tree's root)
"""
from fractions import Fraction
from math import comb
import os

import mpmath


def binomial_pa(c1, r1, c2, n1, n2, p):
    q = 1 - p

    def pmf(k, n):
        return comb(n, k) * p**k * q ** (n - k) if 0 <= k <= n else 0

    def cdf(c, n):
        return sum(pmf(k, n) for k in range(0, min(c, n) + 1)) if c >= 0 else 0

    total = cdf(c1, n1)
    for k in range(c1 + 1, r1):
        total += pmf(k, n1) * cdf(c2 - k, n2)
    return total


def hyper_pa(c1, r1, c2, n1, n2, D, N):
    def pmf(k, n):
        if k < 0 or k > n or k > D or n - k > N - D:
            return Fraction(0)
        return Fraction(comb(D, k) * comb(N - D, n - k), comb(N, n))

    def cdf(c, n):
        return sum((pmf(k, n) for k in range(0, c + 1)), Fraction(0)) if c >= 0 else Fraction(0)

    total = cdf(c1, n1)
    for k in range(c1 + 1, r1):
        total += pmf(k, n1) * cdf(c2 - k, n2)
    return total


def g17(x):
    return format(float(x), ".17g")


VALUE_CASES = [
    (0, 2, 1, 5, 5, 0.1),
    (1, 4, 4, 50, 100, 0.02),
    (1, 5, 3, 10, 10, 0.1),
    (3, 7, 9, 10, 5, 0.45),
    (0, 8, 6, 5, 10, 0.3),
    (5, 7, 6, 3, 4, 0.2),
    (0, 2, 1, 5, 5, 3, 10),
    (1, 4, 4, 50, 100, 10, 1000),
    (2, 9, 9, 10, 5, 15, 20),
    (0, 2, 1, 5, 5, 1, 10),
]

BINOMIAL_RISK_PLANS = [(1, 4, 4, 50, 100), (0, 2, 1, 5, 5)]
LOT_RISK_PLANS = [(1, 4, 4, 50, 100, 1000), (0, 2, 1, 5, 5, 10)]


def binomial_root(plan, target):
    mpmath.mp.dps = 50
    c1, r1, c2, n1, n2 = plan

    def f(p):
        q = 1 - p
        pmf = lambda k, n: mpmath.binomial(n, k) * p**k * q ** (n - k) if 0 <= k <= n else 0
        cdf = lambda c, n: mpmath.fsum(pmf(k, n) for k in range(0, min(c, n) + 1)) if c >= 0 else 0
        total = cdf(c1, n1)
        for k in range(c1 + 1, r1):
            total += pmf(k, n1) * cdf(c2 - k, n2)
        return total - target

    lo, hi = mpmath.mpf(0), mpmath.mpf(1)
    for _ in range(200):
        mid = (lo + hi) / 2
        if f(mid) >= 0:
            lo = mid
        else:
            hi = mid
    return lo


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "tests", "data", "cli_reference.txt")
    lines = ["# Reference values for the end-to-end tests (tests/test_cli_*.cpp), written by tools/make_cli_reference.py."]
    for case in VALUE_CASES:
        plan = case[:5]
        if len(case) == 6:
            pa = binomial_pa(*plan, Fraction(case[5]))  # the exact value of the double
        else:
            pa = hyper_pa(*plan, case[5], case[6])
        lines.append("value %d %s %s" % (len(case), " ".join(repr(v) for v in case), g17(pa)))
    for plan in BINOMIAL_RISK_PLANS:
        for target in (0.95, 0.10):
            p = binomial_root(plan, mpmath.mpf(target))
            lines.append("risk binomial %s %r %s" % (" ".join(map(str, plan)), target, mpmath.nstr(p, 20)))
    for plan in LOT_RISK_PLANS:
        N = plan[5]
        pa = [hyper_pa(*plan[:5], D, N) for D in range(N + 1)]
        d95 = max(D for D in range(N + 1) if pa[D] >= Fraction(95, 100))
        d10 = min(D for D in range(N + 1) if pa[D] <= Fraction(10, 100))
        lines.append("risk lot %s 0.95 %d" % (" ".join(map(str, plan)), d95))
        lines.append("risk lot %s 0.1 %d" % (" ".join(map(str, plan)), d10))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
