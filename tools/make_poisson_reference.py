#!/usr/bin/env python3
"""Reference values for the Poisson model of nonconformities.

Writes tests/data/poisson_reference.txt with mpmath at 50 digits; u and the
targets are taken as the exact values of the doubles the tool uses, and a
sample of n units holds a Poisson count of mean n u:

  cdf <c> <mu> <P(X <= c)> <P(X > c)>
      mu the exact value of the double written.
  double <c1 r1 c2 n1 n2> <u> <L> <pa pa1 pa2 p2 pr1 asn aoq ati>
      Pa1 = P(x1 <= c1), P2 = P(c1 < x1 < r1), Pr1 = P(x1 >= r1),
      Pa2 = sum over c1 < k < r1, k <= c2 of P(x1 = k) P(x2 <= c2 - k),
      ASN = n1 + n2 P2, AOQ = u (Pa1 (L - n1) + Pa2 (L - n1 - n2)) / L,
      ATI = n1 Pa1 + (n1 + n2) Pa2 + L (1 - Pa).
  single <n c> <u> <L> <pa aoq ati>
  risk <c1 r1 c2 n1 n2> <target> <u>
      the u where Pa falls to the target (mpmath's root finder on the exact
      sum, bracketed).
  aoql <c1 r1 c2 n1 n2> <L> <aoql> <u>
      the largest AOQ over u: a grid, then golden section on the exact sum.

Usage: python3 tools/make_poisson_reference.py  (from the source tree's root)
"""
import os

import mpmath

mpmath.mp.dps = 50
mp = mpmath.mpf


def pmf(k, mu):
    if k < 0:
        return mp(0)
    return mpmath.exp(k * mpmath.log(mu) - mu - mpmath.loggamma(k + 1)) if mu > 0 else mp(1 if k == 0 else 0)


def cdf(c, mu):
    if c < 0:
        return mp(0)
    if mu == 0:
        return mp(1)
    # P(X <= c) = Q(c + 1, mu), the regularised upper incomplete gamma function.
    return mpmath.gammainc(c + 1, mu, mpmath.inf, regularized=True)


def upper(c, mu):
    if c < 0:
        return mp(1)
    if mu == 0:
        return mp(0)
    return mpmath.gammainc(c + 1, 0, mu, regularized=True)


def double_values(plan, u, L):
    c1, r1, c2, n1, n2 = plan
    u = mp(u)
    m1, m2 = n1 * u, n2 * u
    pa1 = cdf(c1, m1)
    pr1 = upper(r1 - 1, m1)
    p2 = upper(c1, m1) - pr1
    pa2 = mp(0)
    for k in range(c1 + 1, min(r1 - 1, c2) + 1):
        pa2 += pmf(k, m1) * cdf(c2 - k, m2)
    pa = pa1 + pa2
    asn = n1 + n2 * p2
    aoq = u * (pa1 * (L - n1) + pa2 * (L - n1 - n2)) / L
    ati = n1 * pa1 + (n1 + n2) * pa2 + L * (1 - pa)
    return [pa, pa1, pa2, p2, pr1, asn, aoq, ati]


def pa_of(plan):
    return lambda u: double_values(plan, u, 1)[0]


def risk(plan, target):
    f = pa_of(plan)
    lo, hi = mp(0), mp(1)
    while f(hi) >= target:
        lo, hi = hi, hi * 2
    # bisection to 45 digits, then the exact value
    for _ in range(160):
        mid = (lo + hi) / 2
        if f(mid) >= target:
            lo = mid
        else:
            hi = mid
    return lo


def aoql(plan, L):
    aoq = lambda u: double_values(plan, u, L)[6]
    top = risk(plan, mp("1e-9"))
    grid = [top * i / 400 for i in range(401)]
    vals = [aoq(u) for u in grid]
    i = max(range(len(vals)), key=lambda j: vals[j])
    a, c = grid[max(i - 1, 0)], grid[min(i + 1, 400)]
    g = (mpmath.sqrt(5) - 1) / 2
    for _ in range(200):
        x1, x2 = c - g * (c - a), a + g * (c - a)
        if aoq(x1) < aoq(x2):
            a = x1
        else:
            c = x2
    u = (a + c) / 2
    return aoq(u), u


def fmt(x):
    return mpmath.nstr(x, 25, min_fixed=-5, max_fixed=8)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = ["# Poisson (nonconformities) references for tests/test_poisson.cpp, written by "
           "tools/make_poisson_reference.py."]
    for c, mu in [(0, 0.5), (2, 0.25), (3, 1.5), (5, 5.0), (10, 3.0), (0, 30.0), (1, 40.0), (26, 12.5),
                  (21, 40.0), (99, 100.0), (130, 100.0), (70, 100.0), (9900, 10000.0), (10400, 10000.0),
                  (0, 1e-9), (4, 1e-3), (400, 250.0)]:
        out.append(f"cdf {c} {mu!r} {fmt(cdf(c, mp(mu)))} {fmt(upper(c, mp(mu)))}")
    plans = [(1, 4, 4, 50, 100), (0, 2, 1, 5, 5), (2, 5, 6, 32, 32), (11, 16, 26, 5, 5), (0, 3, 3, 80, 80),
             (7, 11, 18, 13, 13)]
    points = {(1, 4, 4, 50, 100): [0.005, 0.02, 0.05], (0, 2, 1, 5, 5): [0.1, 0.5],
              (2, 5, 6, 32, 32): [0.04, 0.1], (11, 16, 26, 5, 5): [1.0, 2.5, 4.0], (0, 3, 3, 80, 80): [0.01],
              (7, 11, 18, 13, 13): [0.65, 1.0]}
    L = 2000
    for plan in plans:
        for u in points[plan]:
            v = double_values(plan, mp(u), L)
            out.append("double " + " ".join(map(str, plan)) + f" {u!r} {L} " + " ".join(fmt(x) for x in v))
    for n, c, u in [(50, 2, 0.03), (13, 5, 0.25), (8, 0, 0.1)]:
        pa = cdf(c, n * mp(u))
        aoq = mp(u) * pa * (L - n) / L
        ati = n * pa + L * (1 - pa)
        out.append(f"single {n} {c} {u!r} {L} {fmt(pa)} {fmt(aoq)} {fmt(ati)}")
    for plan in [(1, 4, 4, 50, 100), (2, 5, 6, 32, 32), (11, 16, 26, 5, 5)]:
        for target in (0.95, 0.10, 0.5):
            out.append("risk " + " ".join(map(str, plan)) + f" {target!r} {fmt(risk(plan, mp(target)))}")
    for plan in [(1, 4, 4, 50, 100), (2, 5, 6, 32, 32)]:
        a, u = aoql(plan, L)
        out.append("aoql " + " ".join(map(str, plan)) + f" {L} {fmt(a)} {fmt(u)}")
    path = os.path.join(root, "tests", "data", "poisson_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
