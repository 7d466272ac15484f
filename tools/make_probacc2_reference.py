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
the bulk of x1 (the first term underflows), 2 subnormal p, 3 binomial plans
whose second sample (2000 items or more) is far larger than the first, 4
counts with fractional parts (the module truncates them; the exact value is
that of the truncated plan), 5 plans of 10^5 items and more and lots near
2147483647, 6 single plans that take a step the other rows leave out (seeded
bit flips of the module, tools/mutation_run.py, changed their results or
crashed on them and passed every other row).

Groups 0 to 4, the lot-size rows of group 5 and the rows of group 6 with
samples below 10^5 are exact rationals. The binomial rows of group 5 and the
other rows of group 6 (samples of 10^5 to 2147483647 items, where the exact
rationals would have billions of digits)
are sums in mpmath at 60 digits: every point probability from the log-gamma
form, then the term ratio (n - j) p / ((j + 1)(1 - p)) upwards, each sum over
a window from W = 40 sqrt(n p) + 200 counts below the mean (or below the
least count asked for) to W above it, outside which each omitted tail is
below exp(-350) (Chernoff), rounded once to double.
args: 6 (binomial, a6 = p as a hex float, a7 unused 0) or 7 (lot size,
a6 = D, a7 = N). P: the exact probability rounded to double, as a hex float.

Usage: python3 tools/make_probacc2_reference.py [output path]
"""

import math
import random
import sys
from fractions import Fraction

import mpmath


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


def mp_binomial_cdfs(n, p, tops):
    """{t: Prob(X <= t)} for X ~ Bin(n, p) and each t of tops, in mpmath
    (the caller's precision): the point probabilities summed over a window
    that starts W = 40 sqrt(n p) + 200 counts below the mean (or below the
    least t) and ends W above the mean, beyond which each omitted tail is
    below exp(-350) (Chernoff)."""
    p = mpmath.mpf(p)
    q = 1 - p
    mean = n * p
    w = 40 * mpmath.sqrt(mean) + 200
    start = max(0, int(min(min(tops), mean) - w))
    end = min(n, int(mean + w) + 1)
    out = {}
    top = min(max(tops), end)
    j = start
    term = mpmath.exp(mpmath.loggamma(n + 1) - mpmath.loggamma(j + 1) - mpmath.loggamma(n - j + 1)
                      + j * mpmath.log(p) + (n - j) * mpmath.log1p(-p))
    total = mpmath.mpf(0)
    wanted = set(tops)
    while True:
        total += term
        if j in wanted:
            out[j] = total
        if j >= top:
            break
        term = term * (n - j) * p / ((j + 1) * q)
        j += 1
    for t in wanted:
        if t >= n:
            out[t] = mpmath.mpf(1)
        elif t > top:
            out[t] = total  # above the window: 1 within exp(-350)
    return out


def binomial_probability_mp(c1, r1, c2, n1, n2, p):
    """PROBACC2's binomial value from mpmath sums at 60 digits, rounded once."""
    with mpmath.workdps(60):
        ks = range(c1 + 1, min(r1 - 1, n1) + 1)
        first = mpmath.mpf(1) if c1 >= n1 else mp_binomial_cdfs(n1, p, [c1])[c1]
        seconds = [c2 - k for k in ks if c2 - k >= 0]
        cdf2 = mp_binomial_cdfs(n2, p, seconds) if seconds else {}
        points = {}
        if ks:
            lo = ks[0] - 1
            cum = mp_binomial_cdfs(n1, p, [lo] + list(ks)) if lo >= 0 else None
            prev = cum[lo]
            for k in ks:
                points[k] = cum[k] - prev
                prev = cum[k]
        total = first
        for k in ks:
            if c2 - k >= 0:
                total += points[k] * cdf2[c2 - k]
        return float(total)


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

    # A second sample far larger than the first: the second stages' beta
    # ratios lie far in their upper tails, for p in narrow ranges.
    rng = random.Random(20270105)
    long_second = [(10, 19, 15, 81, 2220, 0.283), (10, 19, 15, 81, 2220, 0.2),
                   (10, 19, 15, 81, 2220, 0.1), (2, 6, 5, 50, 2000, 0.05)]
    for _ in range(60):
        n1 = int(round(math.exp(rng.uniform(math.log(10.0), math.log(400.0)))))
        n2 = int(round(math.exp(rng.uniform(math.log(2000.0), math.log(20000.0)))))
        c1 = rng.randint(0, 12)
        r1 = rng.randint(c1 + 2, c1 + 14)
        c2 = rng.randint(c1 + 1, r1 + 6)
        u = rng.random()
        if u < 0.4:
            p = rng.uniform(0.0, 0.6)
        elif u < 0.7:
            p = rng.uniform(0.2, 4.0) * (c2 + 1) / n2
        else:
            p = rng.uniform(0.2, 3.0) * (r1 + 1) / n1
        long_second.append((c1, r1, c2, n1, n2, min(p, 0.999)))
    for c1, r1, c2, n1, n2, p in long_second:
        rows.append((3, 6, c1, r1, c2, n1, n2, hexp(p), 0,
                     binomial_probability(c1, r1, c2, n1, n2, p)))

    # Fractional counts: the module truncates them. The arguments are
    # written as hexadecimal floating point.
    fractions = [0.25, 0.5, 0.999, 2.0 ** -20]
    for i in range(24):
        c1, r1, c2, n1, n2 = plan(rng)
        f = [rng.choice(fractions) if rng.random() < 0.7 else 0.0 for _ in range(7)]
        if i % 2 == 0:
            p = binomial_p(rng, c2, n1, n2)
            rows.append((4, 6, hexp(c1 + f[0]), hexp(r1 + f[1]), hexp(c2 + f[2]), hexp(n1 + f[3]),
                         hexp(n2 + f[4]), hexp(p), 0, binomial_probability(c1, r1, c2, n1, n2, p)))
        else:
            N = n1 + n2 + rng.randint(0, 5000)
            D = lot_d(rng, c2, n1, n2, N)
            if D == N:
                f[5] = 0.0  # D + a fraction would exceed N
            rows.append((4, 7, hexp(c1 + f[0]), hexp(r1 + f[1]), hexp(c2 + f[2]), hexp(n1 + f[3]),
                         hexp(n2 + f[4]), hexp(D + f[5]), hexp(N + f[6]),
                         lot_size_probability(c1, r1, c2, n1, n2, D, N)))

    # Large samples and lots: the beta ratio's continued fraction that does
    # not settle and its normal approximation, second samples near the
    # largest parameter, lots near 2147483647.
    large_binomial = [(0, 18, 6, 879, 2147483647, 2e-9), (3, 10, 12, 5000, 2147483600, 1e-9),
                      (1, 9, 8, 200000, 2147483640, 1e-9),
                      (1, 41, 6, 2147483647, 2147483647, 1.692111049162788e-10),
                      (251622, 251627, 503199, 2038105, 2038105, 0.12344314015706997),
                      (2380509, 2380511, 7147725, 7583406, 15166812, 0.3139713275688821)]
    for _ in range(10):
        n1 = int(10 ** rng.uniform(5.0, 6.3))
        n2 = n1 * rng.choice([1, 2])
        p = rng.uniform(0.05, 0.5)
        c1 = int(p * n1 * rng.uniform(0.99, 1.01))
        r1 = c1 + 2 + rng.randrange(4)
        c2 = max(c1 + 1, int(p * (n1 + n2) * rng.uniform(0.995, 1.005)))
        large_binomial.append((c1, r1, c2, n1, n2, p))
    for c1, r1, c2, n1, n2, p in large_binomial:
        rows.append((5, 6, c1, r1, c2, n1, n2, hexp(p), 0,
                     binomial_probability_mp(c1, r1, c2, n1, n2, p)))
    # A plan whose walk over the lot takes the batched hypergeometric
    # kernels through many counts, with fractional counts.
    rows.append((5, 7, hexp(2863.999), 3110, hexp(2891.25), hexp(42494.25), 130260, hexp(2976.999),
                 hexp(172754.999), lot_size_probability(2863, 3110, 2891, 42494, 130260, 2976, 172754)))
    big = 2147483647
    large_lot = [(0, 3, 2, 500, 500, 1000000, big), (2, 7, 9, 1200, 800, 4000000, big),
                 (1, 4, 5, 300, 600, 3, big - 1), (0, 2, 1, 50, 50, 20000000, big - 4000),
                 (4, 9, 10, 2000, 2000, 2000000, big)]
    for c1, r1, c2, n1, n2, D, N in large_lot:
        rows.append((5, 7, c1, r1, c2, n1, n2, D, N,
                     lot_size_probability(c1, r1, c2, n1, n2, D, N)))

    # Single plans whose evaluation takes a step that the rows above leave
    # out: seeded bit flips of the module (tools/mutation_run.py) changed
    # their results, or crashed on them, and passed every other row.
    for c1, r1, c2, n1, n2, p in [(0, 4, 3, 38, 21, 0.1340672287389832), (0, 4, 1, 3, 1, 1e-300),
                                  (24, 26, 37, 121, 259, 0.1634),
                                  (6936, 8121, 11856, 45541, 8444, 0.15277805645800058),
                                  (545, 1081, 1077, 9559, 7683, 0.0579), (5, 9, 12, 20, 20, 0.9610092679623072)]:
        rows.append((6, 6, c1, r1, c2, n1, n2, hexp(p), 0, binomial_probability(c1, r1, c2, n1, n2, p)))
    for c1, r1, c2, n1, n2, p in [(0, 41, 2, 1888295128, 2147483647, 1e-12), (1, 12, 2, 174, 2147483647, 1e-9),
                                  (11, 21, 29, 2147483647, 791, 1e-8),
                                  (1158577, 1158581, 2325191, 6914974, 6914974, 0.1675082063073189),
                                  (976978, 976982, 1957644, 5156184, 5156184, 0.19018064726488793)]:
        rows.append((6, 6, c1, r1, c2, n1, n2, hexp(p), 0, binomial_probability_mp(c1, r1, c2, n1, n2, p)))
    for c1, r1, c2, n1, n2, D, N in [(1, 8, 2, 770, 230, 2, 2147483646), (0, 3, 3, 3, 3, 5, 7),
                                     (270, 293, 945, 1511, 2435, 1288, 3946)]:
        rows.append((6, 7, c1, r1, c2, n1, n2, D, N, lot_size_probability(c1, r1, c2, n1, n2, D, N)))
    # p = 1 in plans that take the lanes (more than three kernel calls).
    for c1, r1, c2, n1, n2 in [(2, 6, 5, 80, 80), (1, 4, 4, 50, 100)]:
        rows.append((6, 6, c1, r1, c2, n1, n2, hexp(1.0), 0, binomial_probability(c1, r1, c2, n1, n2, 1.0)))

    with open(out_path, "w") as f:
        f.write("# Exact acceptance probabilities of double-sampling plans, rounded to double.\n")
        f.write("# Made by tools/make_probacc2_reference.py; columns:\n")
        f.write("# group args c1 r1 c2 n1 n2 a6 a7 P\n")
        f.write("# group 0 grid, 1 first term underflows, 2 subnormal p, 3 long second samples, 4 fractional\n")
        f.write("# counts, 5 large plans (binomial: mpmath, 60 digits), 6 single plans; args 6: a6 = p; args 7: a6 = D, a7 = N.\n")
        for g, args, c1, r1, c2, n1, n2, a6, a7, P in rows:
            f.write(f"{g} {args} {c1} {r1} {c2} {n1} {n2} {a6} {a7} {hexp(P)}\n")


if __name__ == "__main__":
    main()
