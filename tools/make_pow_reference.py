#!/usr/bin/env python3
"""Writes the reference table for pow_guarded.

tests/data/pow_reference.txt
    x^y for a positive double x, in groups 0 to 9 with a non-integral
    double y and |y| <= 2147483647 (the fdlibm core), from mpmath at 640 bits (and checked at 320 bits),
    rounded once to the nearest double: onto the 53-bit grid for a normal
    result and onto the grid of 2^-1074 for a subnormal one, ties to even.
    Rows: x  y  want  frac  group, with x, y and want as hex floats.
    want is "inf" where the correctly rounded value overflows; frac is
    (exact - want) / ulp(want) in [-0.5, 0.5] (0 for an overflowing row), so
    that a test can state the true error of a result in ulps.
    Groups:
      0  x over the whole positive range, y chosen for a normal result
      1  subnormal results (exponents down to just below -1075)
      2  bases near 1 (|x - 1| from 2^-52 to 2^-5), all result magnitudes
      3  huge exponents, 2^20 <= |y| <= 2147483647, x near 1 accordingly
      4  tiny exponents, 2^-1074 <= |y| <= 2^-20 (results near 1)
      5  subnormal bases
      6  y = 0.5 (the correctly rounded square root)
      7  x in (0, 1) with |y| < 50, the range of probabilities
      8  results at the overflow point, y * log2(x) within about 1e-13 of 1024,
         and within a few 1e-17 of log2(DBL_MAX + half an ulp) on either side
      9  results at the underflow point, y * log2(x) near -1075
     10  the logarithmic route: |y| from just above 2147483647 to 1e15
         (whole and fractional), x near 1, y * ln(x) between -707 and 709
    Cases whose exact value lies within 2^-150 ulp of a rounding boundary
    would be ambiguous and are left out (none turn up in practice).

Run from the source tree: python3 tools/make_pow_reference.py
"""

import math
import os
import random

import mpmath
from mpmath import mpf

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "pow_reference.txt")

INT_RANGE = 2147483647.0
with mpmath.workprec(100):
    OVERFLOW_POINT = mpf(2) ** 1024 - mpf(2) ** 970  # DBL_MAX + half an ulp


def exact_pow(x, y, bits):
    with mpmath.workprec(bits):
        return mpf(x) ** mpf(y)


def round_to_double(v):
    """(nearest double to the positive mpf v, (v - it) / ulp), or None when v
    is too close to a rounding boundary to decide."""
    with mpmath.workprec(800):
        if v >= OVERFLOW_POINT:
            return math.inf, 0.0
        _, e = mpmath.frexp(v)  # v = m * 2^e, 1/2 <= m < 1
        q = max(e - 53, -1074)  # exponent of the unit in the last place
        s = mpmath.ldexp(v, -q)
        f = int(mpmath.floor(s))
        rem = s - f
        if abs(rem - mpf(0.5)) < mpf(2) ** -150:
            return None
        if rem > 0.5:
            f += 1
        frac = float(s - f)
        return math.ldexp(f, q), frac  # exact: f <= 2^53


def reference(x, y):
    hi = round_to_double(exact_pow(x, y, 640))
    lo = round_to_double(exact_pow(x, y, 320))
    if hi is None or lo is None or hi[0] != lo[0]:
        return None
    return hi


def rand_double(rng, lo_exp, hi_exp):
    """A double 2^e * (1 + f), e uniform in [lo_exp, hi_exp), f a random
    52-bit fraction."""
    e = rng.randrange(lo_exp, hi_exp)
    return math.ldexp(1.0 + rng.getrandbits(52) * 2.0 ** -52, e)


def rand_subnormal(rng):
    return math.ldexp(rng.randrange(1, 2 ** 52), -1074)


def non_integral(y):
    return math.isfinite(y) and y != math.floor(y) and abs(y) <= INT_RANGE


def log2_float(x):
    return math.log2(x)


def y_for(x, z):
    """A double y near z / log2(x)."""
    return z / log2_float(x)


def main():
    rng = random.Random(20240604)
    rows = []

    def add(x, y, group):
        if not (x > 0 and non_integral(y)):
            return False
        ref = reference(x, y)
        if ref is None:
            return False
        want, frac = ref
        rows.append((x, y, want, frac, group))
        return True

    def fill(group, count, make):
        n = 0
        while n < count:
            x, y = make()
            if add(x, y, group):
                n += 1

    # 0: whole range of x, normal results.
    def g0():
        x = rand_double(rng, -1074, 1024) if rng.random() < 0.8 else rand_double(rng, -4, 4)
        return x, y_for(x, rng.uniform(-1021.9, 1023.9))
    fill(0, 1000, g0)

    # 1: subnormal results, including exponents just around -1075.
    def g1():
        x = rand_double(rng, -1070, 1024)
        z = rng.uniform(-1075.2, -1022.0) if rng.random() < 0.85 else rng.uniform(-1075.05, -1073.0)
        return x, y_for(x, z)
    fill(1, 500, g1)

    # 2: bases near 1.
    def g2():
        d = rand_double(rng, -52, -5) * rng.choice((-1.0, 1.0))
        x = 1.0 + d
        if x == 1.0:
            return x, 0.0
        kind = rng.random()
        if kind < 0.4:
            z = rng.uniform(-1075.0, 1023.9)
        elif kind < 0.7:
            z = rng.uniform(-2.0, 2.0)
        else:
            z = math.copysign(rng.uniform(1e-9, 1e-3), rng.random() - 0.5)
        y = y_for(x, z)
        if abs(y) > INT_RANGE:
            y = math.copysign(rng.uniform(1e6, INT_RANGE), y)
        return x, y
    fill(2, 700, g2)

    # 3: huge exponents.
    def g3():
        ya = math.ldexp(1.0, rng.randrange(20, 31)) * rng.uniform(1.0, 2.0)
        if rng.random() < 0.2:
            ya = INT_RANGE - rng.choice((0.5, 0.25, 0.75, 2.0 ** -22, 0.5 + 2.0 ** -22, 1.5, 1000.5))
        ya = min(ya, INT_RANGE)
        y = math.copysign(ya, rng.random() - 0.5)
        z = rng.uniform(-1075.0, 1023.9) if rng.random() < 0.7 else rng.uniform(-3.0, 3.0)
        x = 2.0 ** (z / y)
        return x, y
    fill(3, 500, g3)

    # 4: tiny exponents.
    def g4():
        x = rand_double(rng, -1074, 1024) if rng.random() < 0.9 else rand_subnormal(rng)
        y = math.copysign(rand_double(rng, -1074, -20), rng.random() - 0.5)
        return x, y
    fill(4, 400, g4)

    # 5: subnormal bases.
    def g5():
        x = rand_subnormal(rng)
        return x, y_for(x, rng.uniform(-1075.0, 1023.9))
    fill(5, 300, g5)

    # 6: y = 0.5.
    def g6():
        x = rand_double(rng, -1074, 1024) if rng.random() < 0.85 else rand_subnormal(rng)
        return x, 0.5
    fill(6, 200, g6)

    # 7: probabilities.
    def g7():
        x = rng.random()
        while x == 0.0:
            x = rng.random()
        return x, rng.uniform(-50.0, 50.0)
    fill(7, 300, g7)

    # 8: the overflow point. x is 2^(1024 / y) rounded, so y * log2(x) lands
    # within a few ulps of 1024 on either side.
    def g8():
        y = rng.uniform(1.5, 5000.0) if rng.random() < 0.7 else -rng.uniform(1.5, 1000.0)
        return 2.0 ** (1024.0 / y), y
    fill(8, 150, g8)

    # 8, continued: results next to DBL_MAX + half an ulp, the rounding
    # boundary that the published overflow margin ovt stands for. Above it
    # by less than half of ovt (in y * log2(x)) the result overflows; below
    # it by 1.5 to 3 ovt it rounds to DBL_MAX or the double below.
    ovt = mpf(float.fromhex("0x1.71547652b82fep-54"))
    above = below = 0
    while above < 25 or below < 25:
        y = rng.uniform(1.01, 1.99) * (1.0 if rng.random() < 0.7 else 4.0)
        if rng.random() < 0.3:
            y = -y
        x = 2.0 ** (1024.0 / y)
        if not non_integral(y):
            continue
        with mpmath.workprec(400):
            gap = 1024 - mpf(y) * mpmath.log(mpf(x), 2)
        if 0 < gap < ovt / 2 and above < 25:
            above += add(x, y, 8)
        elif 1.5 * ovt < gap < 3 * ovt and below < 25:
            below += add(x, y, 8)

    # 9: the underflow point.
    def g9():
        y = rng.uniform(1.5, 5000.0) if rng.random() < 0.5 else -rng.uniform(1.5, 1000.0)
        return 2.0 ** (-1075.0 / y), y
    fill(9, 150, g9)

    # 10: the logarithmic route.
    def g10():
        if rng.random() < 0.3:
            ya = INT_RANGE + rng.choice((0.5, 1.0, 2.0, 1000.0, 852516353.0))
        else:
            ya = math.exp(rng.uniform(math.log(2147483648.0), math.log(1e15)))
            if rng.random() < 0.3:
                ya = float(math.floor(ya))
        y = math.copysign(ya, rng.random() - 0.5)
        x = math.exp(rng.uniform(-707.0, 709.0) / y)
        return x, y

    def add_log_route(x, y):
        ref = reference(x, y)
        if ref is None or not 0.0 < ref[0] < math.inf:
            return False
        rows.append((x, y, ref[0], ref[1], 10))
        return True

    n = 0
    while n < 120:
        if add_log_route(*g10()):
            n += 1

    with open(OUT, "w") as out:
        out.write("# x^y for pow_guarded: mpmath at 640 bits, rounded once to double"
                  " (tools/make_pow_reference.py)\n")
        out.write("# x  y  want (inf: overflows)  frac = (exact - want) / ulp  group (see the script)\n")
        for x, y, want, frac, group in rows:
            w = "inf" if math.isinf(want) else want.hex()
            out.write("%s %s %s %.9g %d\n" % (x.hex(), y.hex(), w, frac, group))


if __name__ == "__main__":
    main()
