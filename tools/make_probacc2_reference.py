#!/usr/bin/env python3
"""Exact acceptance probabilities of double-sampling plans for PROBACC2.

Writes tests/data/probacc2_reference.txt. Every probability is an exact
rational computed with Python integers and rounded once to the nearest double
(int / int true division is correctly rounded):

  P = Prob(x1 <= c1) + sum over c1 < k < r1 of Prob(x1 = k) Prob(x2 <= c2 - k)

Binomial model (six arguments): x1 ~ Bin(n1, p), x2 ~ Bin(n2, p), with p taken
as the exact binary value of the double. Lot-size model (seven arguments):
x1 and x2 hypergeometric with lot size N, D defectives and sample sizes n1
and n2, both against the whole lot.

Line format (one plan a line):
  group args c1 r1 c2 n1 n2 a6 a7 P
group: 0 the grid of realistic plans, 1 plans whose first count lies far above
the bulk of x1 (the first term underflows), 2 subnormal p.
args: 6 (binomial, a6 = p as a hex float, a7 unused 0) or 7 (lot size,
a6 = D, a7 = N). P: the exact probability rounded to double, as a hex float.

Usage: python3 tools/make_probacc2_reference.py [output path]
"""

import math
import random
import sys
from fractions import Fraction


def double_sampling(c1, r1, c2, n1, n2, pm1, den1, pm2, den2):
    """The acceptance probability from the point numerators of x1 (pm1, over
    den1) and x2 (pm2, over den2), 0 outside their supports:
    Prob(x1 <= c1) + sum over c1 < k < r1 of Prob(x1 = k) Prob(x2 <= c2 - k),
    formed exactly and rounded once."""
    cum2 = []
    s = 0
    for v in pm2:
        s += v
        cum2.append(s)

    def cdf2(x):  # numerator of Prob(x2 <= x) over den2
        if x < 0:
            return 0
        if x >= n2:
            return den2
        return cum2[x]

    first = den1 if c1 >= n1 else sum(pm1[0:c1 + 1])
    num = first * den2
    for k in range(c1 + 1, min(r1 - 1, n1) + 1):
        num += pm1[k] * cdf2(c2 - k)
    return num / (den1 * den2)


def binomial_numerators(n, a, b, top):
    """C(n, j) a^j b^(n - j) for j = 0..top, the numerators of Bin(n, a/(a+b))
    over the common denominator (a + b)^n."""
    out = []
    term = b ** n
    for j in range(0, top + 1):
        if j > n:
            out.append(0)
            continue
        out.append(term)
        if j < n:
            # C(n, j+1) a^(j+1) b^(n-j-1) = term (n - j) a / ((j + 1) b), exact.
            term = term * (n - j) * a // ((j + 1) * b)
    return out


def binomial_probability(c1, r1, c2, n1, n2, p):
    fa, fe = Fraction(p).as_integer_ratio()  # p = fa / fe, fe a power of two
    a, b = fa, fe - fa                       # p = a / fe, 1 - p = b / fe
    if a == 0:
        return 1.0
    if b == 0:
        return 0.0
    top1 = max(c1, min(r1 - 1, n1))
    top1 = min(top1, n1)
    pm1 = binomial_numerators(n1, a, b, top1)
    top2 = max(0, min(c2, n2))
    pm2 = binomial_numerators(n2, a, b, top2)
    return double_sampling(c1, r1, c2, n1, n2, pm1, fe ** n1, pm2, fe ** n2)


def hyper_numerators(N, D, n, top):
    """C(D, j) C(N - D, n - j) for j = 0..top (0 outside the support)."""
    out = []
    for j in range(0, top + 1):
        if j > D or n - j < 0 or n - j > N - D:
            out.append(0)
        else:
            out.append(math.comb(D, j) * math.comb(N - D, n - j))
    return out


def lot_size_probability(c1, r1, c2, n1, n2, D, N):
    if D == 0:
        return 1.0
    if D == N:
        return 0.0
    top1 = min(max(c1, r1 - 1), n1)
    pm1 = hyper_numerators(N, D, n1, top1)
    top2 = max(0, min(c2, n2))
    pm2 = hyper_numerators(N, D, n2, top2)
    return double_sampling(c1, r1, c2, n1, n2, pm1, math.comb(N, n1), pm2, math.comb(N, n2))


def plan(rng):
    c1 = rng.randint(0, 10)
    r1 = rng.randint(c1 + 2, c1 + 10)
    c2 = rng.randint(c1 + 1, r1 + 5)
    # Sample sizes spread over 1..500, with more weight on small ones.
    n1 = int(round(math.exp(rng.uniform(0.0, math.log(500.0)))))
    n2 = int(round(math.exp(rng.uniform(0.0, math.log(500.0)))))
    return c1, r1, c2, max(1, n1), max(1, n2)


FIXED_P = [1e-300, 1e-20, 1e-10, 1e-6, 1e-4, 1e-3, 0.01, 0.02, 0.05, 0.1, 0.2,
           0.3, 0.45, 0.5, 0.7, 0.9, 0.99, 1 - 1e-6, 1 - 1e-10, 1 - 2.0 ** -53]


def binomial_p(rng, c2, n1, n2):
    u = rng.random()
    if u < 0.3:
        return rng.choice(FIXED_P)
    if u < 0.4:
        return rng.random()
    # Where the probability is neither 0 nor 1: mean of x1 + x2 near c2.
    scale = rng.uniform(0.05, 2.0) * (c2 + 1) / (n1 + n2)
    return min(scale, 0.999)


def lot_d(rng, c2, n1, n2, N):
    u = rng.random()
    if u < 0.1:
        return rng.choice([0, 1, 2, N - 2, N - 1, N])
    if u < 0.3:
        return rng.randint(0, N)
    f = rng.uniform(0.05, 2.0) * (c2 + 1) / (n1 + n2)
    return max(0, min(N, int(f * N)))


def hexp(x):
    return float(x).hex()


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else "tests/data/probacc2_reference.txt"
    rng = random.Random(20240611)
    rows = []

    # Worked-example plans, then the grid.
    grid_binomial = [(0, 2, 1, 5, 5, 0.1), (1, 4, 4, 50, 100, 0.02),
                     (1, 5, 3, 10, 10, 0.1), (3, 7, 9, 10, 5, 0.45),
                     (0, 8, 6, 5, 10, 0.3)]
    for _ in range(2000):
        c1, r1, c2, n1, n2 = plan(rng)
        grid_binomial.append((c1, r1, c2, n1, n2, binomial_p(rng, c2, n1, n2)))
    for c1, r1, c2, n1, n2, p in grid_binomial:
        rows.append((0, 6, c1, r1, c2, n1, n2, hexp(p), 0,
                     binomial_probability(c1, r1, c2, n1, n2, p)))

    grid_lot = [(0, 2, 1, 5, 5, 3, 10), (1, 4, 4, 50, 100, 10, 1000),
                (2, 9, 9, 10, 5, 15, 20)]
    for _ in range(1500):
        c1, r1, c2, n1, n2 = plan(rng)
        lo = n1 + n2
        N = int(round(math.exp(rng.uniform(math.log(lo), math.log(1e5)))))
        N = max(lo, min(N, 100000))
        grid_lot.append((c1, r1, c2, n1, n2, lot_d(rng, c2, n1, n2, N), N))
    for c1, r1, c2, n1, n2, D, N in grid_lot:
        rows.append((0, 7, c1, r1, c2, n1, n2, D, N,
                     lot_size_probability(c1, r1, c2, n1, n2, D, N)))

    # Plans that never reject on the first sample (r1 = n1 + 1, or r1 far
    # above the bulk of x1): the first count's term underflows.
    far_binomial = [(0, 1001, 250, 1000, 1000, 0.1)]
    for n1, p, c1 in [(400, 0.05, 0), (700, 0.1, 3), (1000, 0.3, 5), (2000, 0.5, 10),
                      (1500, 0.02, 2), (600, 0.2, 1), (1200, 0.25, 280)]:
        n2 = n1
        mean = (n1 + n2) * p
        for c2 in (int(mean - 2 * math.sqrt(mean)), int(mean), int(mean + 2 * math.sqrt(mean))):
            c2 = max(c2, c1 + 1)
            far_binomial.append((c1, n1 + 1, c2, n1, n2, p))
    far_binomial += [(0, 400, 60, 1000, 300, 0.05), (10, 900, 120, 900, 100, 0.1)]
    for c1, r1, c2, n1, n2, p in far_binomial:
        rows.append((1, 6, c1, r1, c2, n1, n2, hexp(p), 0,
                     binomial_probability(c1, r1, c2, n1, n2, p)))

    far_lot = []
    for n1, D, N, c1 in [(1000, 10000, 100000, 0), (800, 1500, 10000, 2), (500, 20000, 100000, 5),
                         (1200, 3000, 20000, 100), (600, 100, 5000, 1)]:
        n2 = n1
        mean = (n1 + n2) * D / N
        for c2 in (int(mean - 2 * math.sqrt(mean)), int(mean), int(mean + 2 * math.sqrt(mean))):
            c2 = max(c2, c1 + 1)
            far_lot.append((c1, n1 + 1, c2, n1, n2, D, N))
    for c1, r1, c2, n1, n2, D, N in far_lot:
        rows.append((1, 7, c1, r1, c2, n1, n2, D, N,
                     lot_size_probability(c1, r1, c2, n1, n2, D, N)))

    # Subnormal p: the term ratio overflows; the exact values round to 1.
    for c1, r1, c2, n1, n2, p in [(0, 3, 2, 5, 5, 1e-310), (0, 6, 3, 5, 5, 5e-324),
                                  (1, 12, 6, 40, 30, 1e-320), (0, 2, 1, 3, 3, 2.0 ** -1060),
                                  (0, 501, 5, 500, 500, 4e-310)]:
        rows.append((2, 6, c1, r1, c2, n1, n2, hexp(p), 0,
                     binomial_probability(c1, r1, c2, n1, n2, p)))

    with open(out_path, "w") as f:
        f.write("# Exact acceptance probabilities of double-sampling plans, rounded to double.\n")
        f.write("# Made by tools/make_probacc2_reference.py; columns:\n")
        f.write("# group args c1 r1 c2 n1 n2 a6 a7 P\n")
        f.write("# group 0 grid, 1 first term underflows, 2 subnormal p; args 6: a6 = p;\n")
        f.write("# args 7: a6 = D, a7 = N.\n")
        for g, args, c1, r1, c2, n1, n2, a6, a7, P in rows:
            f.write(f"{g} {args} {c1} {r1} {c2} {n1} {n2} {a6} {a7} {hexp(P)}\n")


if __name__ == "__main__":
    main()
