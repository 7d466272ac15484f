#!/usr/bin/env python3
"""Writes the reference tables for exp_guarded, the log-gamma family and
log_beta.

Every value is computed with mpmath at 60 significant digits or more (the
Stirling remainder at 60 + 2 log10(x)) at the exact double argument and rounded once to the nearest double. Arguments are
written as Python's shortest round-trip decimal, so they read back as the
same doubles.

tests/data/exp_guarded_reference.txt
    Rows: x  e^x  group.  Group 1: |x| <= 1 (pseudo-random points, the
    doubles on either side of +-ln2/2 where n changes, small powers of two);
    group 0: the rest of the finite range from -708.3964185 up to the last
    double below 1024 ln 2 (a grid, pseudo-random points, the doubles on
    either side of (k + 1/2) ln 2 for a spread of k, both ends).

tests/data/log_gamma_reference.txt
    Rows: x  lnGamma(x)  tail(x), where tail(x) = lnGamma(x) - ((x - 1/2) ln x
    - x + ln(2 pi)/2) is the exact remainder of Stirling's series. Arguments
    from 1e-300 to 1e305: pseudo-random points below 15, log-spaced tiny
    arguments, neighbourhoods of 1, 1.5 and 2, integers and half-integers and
    their neighbours, the minimum near 1.4616, both sides of 15, and
    log-spaced points above 15.

tests/data/log1p_reference.txt
    Rows: x  ln(1 + x).  x in [-1/32, 1/32]: both ends, pseudo-random points
    uniform and log-spaced in magnitude, tiny values.

tests/data/log_beta_reference.txt
    Rows: a  b  lnB(a, b).  a and b log-spaced from 1e-8 to 1e12
    (independently, and equal or in ratio 1.5 and 2, where the large terms
    cancel most), pairs on both sides of the switch at 15, small integers and
    half-integers.

Run from the source tree: python3 tools/make_exp_loggamma_reference.py
"""

import math
import os
import random

import mpmath

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data")

mpmath.mp.dps = 60

LN2 = math.log(2.0)
EXP_UNDERFLOW = -708.3964185
LAST_FINITE = math.nextafter(709.782712893384, 0.0)  # below 1024 ln 2


def to_double(v):
    """Nearest double to the mpf v (normal range)."""
    return float(v)


def neighbours(x):
    return [math.nextafter(x, -math.inf), x, math.nextafter(x, math.inf)]


def write(name, header, rows):
    path = os.path.join(DATA, name)
    with open(path, "w") as out:
        out.write("# %s (tools/make_exp_loggamma_reference.py, mpmath at 60+ digits)\n" % header[0])
        for line in header[1:]:
            out.write("# %s\n" % line)
        for row in rows:
            out.write(" ".join(repr(v) if isinstance(v, float) else str(v) for v in row) + "\n")


def exp_table(rng):
    small, large = set(), set()
    for _ in range(1400):
        small.add(rng.uniform(-1.0, 1.0))
    for e in range(-60, 1):
        small.update([math.ldexp(1.0, e), -math.ldexp(1.0, e)])
    for h in (LN2 / 2, -LN2 / 2):
        small.update(neighbours(h))
    small.update([1.0, -1.0, 1e-19, -1e-19, 3e-20, -3e-20])
    for _ in range(1000):
        large.add(rng.uniform(EXP_UNDERFLOW, LAST_FINITE))
    x = -708.0
    while x < 709.5:
        large.add(x)
        x += 0.75
    for k in list(range(-1022, -1000)) + list(range(-1000, 1000, 37)) + list(range(1000, 1023)):
        for v in neighbours((k + 0.5) * LN2):
            if EXP_UNDERFLOW <= v <= LAST_FINITE:
                large.add(v)
    large.update([EXP_UNDERFLOW, math.nextafter(EXP_UNDERFLOW, 0.0), LAST_FINITE,
                  math.nextafter(LAST_FINITE, 0.0), 709.0, -708.0])
    rows = []
    for group, xs in ((1, small), (0, large)):
        for x in sorted(xs):
            if group == 0 and abs(x) <= 1.0:
                continue
            rows.append((x, to_double(mpmath.exp(mpmath.mpf(x))), group))
    rows.sort(key=lambda r: r[0])
    return rows


def log_gamma_table(rng):
    xs = set()
    for _ in range(900):
        xs.add(rng.uniform(0.0, 15.0))
    for _ in range(200):
        xs.add(10.0 ** rng.uniform(-300.0, 0.0))
    for centre in (1.0, 1.5, 2.0):
        for e in range(-15, -1):
            d = 10.0 ** e
            xs.update([centre - d, centre + d, centre - 3 * d, centre + 3 * d])
        xs.update(neighbours(centre))
        xs.update([math.nextafter(centre, 0.0) - 2 ** -52 * centre, math.nextafter(centre, 3.0) + 2 ** -52 * centre])
    for k in range(0, 16):
        xs.update(neighbours(k + 0.5))
        if k >= 3:
            xs.update(neighbours(float(k)))
    xs.update(neighbours(1.4616321449683622))
    xs.update([1e-300, 1e-200, 1e-100, 1e-20, 1e-10, 2.2250738585072024e-308])
    for _ in range(500):
        xs.add(10.0 ** rng.uniform(math.log10(15.0), 305.0))
    for _ in range(200):
        xs.add(rng.uniform(15.0, 100.0))
    xs.update([15.0, math.nextafter(15.0, 0.0), math.nextafter(15.0, 16.0), 1e305])
    rows = []
    for x in sorted(xs):
        if not (2.225073858507202e-308 < x):
            continue
        # The remainder is lnGamma less terms of size x ln x: about
        # 2 log10(x) digits cancel, so the working precision grows with x.
        with mpmath.workdps(60 + 2 * max(0, int(math.log10(x)) + 1)):
            m = mpmath.mpf(x)
            lg = mpmath.loggamma(m)
            tail = lg - ((m - mpmath.mpf(0.5)) * mpmath.log(m) - m + mpmath.log(2 * mpmath.pi) / 2)
            rows.append((x, to_double(lg), to_double(tail)))
    return rows


def log1p_table(rng):
    xs = set([0.03125, -0.03125, 0.0])
    for _ in range(900):
        xs.add(rng.uniform(-0.03125, 0.03125))
    for _ in range(400):
        v = 10.0 ** rng.uniform(-20.0, math.log10(0.03125))
        xs.update([v, -v])
    for e in range(-40, -5):
        v = math.ldexp(1.0, e)
        xs.update([v, -v])
    xs.update(neighbours(0.03125)[:2] + neighbours(-0.03125)[1:])
    rows = []
    for x in sorted(xs):
        if abs(x) > 0.03125:
            continue
        rows.append((x, to_double(mpmath.log1p(mpmath.mpf(x)))))
    return rows


def log_beta_table(rng):
    pairs = set()
    for _ in range(900):
        pairs.add((10.0 ** rng.uniform(-8.0, 12.0), 10.0 ** rng.uniform(-8.0, 12.0)))
    for _ in range(300):
        pairs.add((10.0 ** rng.uniform(-8.0, 2.0), rng.uniform(15.0, 60.0)))
    for _ in range(200):
        pairs.add((rng.uniform(0.0, 15.0), rng.uniform(0.0, 15.0)))
    for small in (1e-8, 1e-3, 0.5, 1.0, 2.0, 7.5, 14.0, 15.0, 100.0):
        for big in (math.nextafter(15.0, 0.0), 15.0, math.nextafter(15.0, 16.0)):
            pairs.add((small, big))
    for e in range(-32, 49):
        v = 10.0 ** (e / 4.0)
        pairs.update([(v, v), (v, 2.0 * v), (v, 1.5 * v)])
    for a in range(1, 8):
        for b in range(1, 8):
            pairs.add((a * 0.5, b * 0.5))
    rows = []
    for a, b in sorted(pairs):
        if a <= 0.0 or b <= 0.0:
            continue
        ma, mb = mpmath.mpf(a), mpmath.mpf(b)
        lb = mpmath.loggamma(ma) + mpmath.loggamma(mb) - mpmath.loggamma(ma + mb)
        rows.append((a, b, to_double(lb)))
    return rows


def main():
    rng = random.Random(20240603)
    write("exp_guarded_reference.txt",
          ["e^x", "x  e^x  group (1: |x| <= 1, 0: the rest of the finite range)"], exp_table(rng))
    write("log_gamma_reference.txt",
          ["lnGamma(x) and the Stirling remainder",
           "x  lnGamma(x)  lnGamma(x) - ((x - 1/2) ln x - x + ln(2 pi)/2)"], log_gamma_table(rng))
    write("log1p_reference.txt", ["ln(1 + x) on [-1/32, 1/32]", "x  ln(1 + x)"], log1p_table(rng))
    write("log_beta_reference.txt",
          ["lnB(a, b) = lnGamma(a) + lnGamma(b) - lnGamma(a + b)", "a  b  lnB(a, b)"], log_beta_table(rng))


if __name__ == "__main__":
    main()
