#!/usr/bin/env python3
"""Seed corpus of the libFuzzer targets in fuzz/.

Writes fuzz/corpus/<target>/<name>, one input a file, in the byte format of
fuzz/fuzz_support.h: every double is the kind byte 0 followed by its
little-endian bit pattern, so that each seed decodes to exactly the values
listed here. The seeds are the documented edge cases of each routine, a few
realistic plans, values next to 2^31, 2^32 and 2^53, and the inputs of past
findings (files named regression-*), which every run of tools/run_fuzz.sh
replays before it mutates anything.

Usage: python3 tools/make_fuzz_corpus.py [corpus directory]
"""

import math
import os
import struct
import sys

INF = float("inf")
NAN = float("nan")
MISSING = struct.unpack("<d", struct.pack("<Q", 0xFFFFD10000000000))[0]
SQRT2 = math.sqrt(2.0)


def nextafter(x, toward):
    return math.nextafter(x, toward)


def raw(x):
    """One double: kind byte 0, then the bit pattern."""
    return b"\x00" + struct.pack("<d", x)


def probacc2(args, fill=0xC3, flags=0x80):
    """Count byte (6 + bit 0), the arguments, the host's fill byte and one
    initial flag byte per slot."""
    head = bytes([len(args) - 6])
    return head + b"".join(raw(a) for a in args) + bytes([fill]) + bytes([flags] * len(args))


def selected(selector, *values):
    return bytes([selector]) + b"".join(raw(v) for v in values)


def plain(*values):
    return b"".join(raw(v) for v in values)


def scale(x, k):
    """scale_by_pow2: selector 1, x, exponent kind 3 (any 32-bit value)."""
    return bytes([1]) + raw(x) + bytes([3]) + struct.pack("<i", k)


def seeds():
    t = {}

    p = t.setdefault("fuzz_probacc2", {})
    plans = {
        # validation
        "passes": [0, 2, 1, 5, 5, 0.1],
        "flag2": [1, 2, 3, 5, 5, 0.1],
        "flag3": [1, 3, 1, 5, 5, 0.1],
        "flag4": [0, 2, 1, 0.5, 5, 0.1],
        "flag5": [0, 2, 1, 5, 0, 0.1],
        "p-one": [0, 2, 1, 5, 5, 1.0],
        "p-above-one": [0, 2, 1, 5, 5, 1.0000001],
        "truncated-r1": [1.5, 2.9, 3, 5, 5, 0.1],
        "lot-flag7-size": [0, 2, 1, 5, 5, 3, 9],
        "lot-flag7-defectives": [0, 2, 1, 5, 5, 12, 11],
        "lot-passes": [0, 2, 1, 5, 5, 3, 10],
        "lot-fractional-D": [0, 2, 1, 5, 5, 9.7, 20],
        "negative-zero": [-0.0, 2, 1, 5, 5, -0.0],
        "negative-zero-n1": [0, 2, 1, -0.0, 5, 0.1],
        "minus-infinity": [-INF, 2, 1, 5, 5, 0.1],
        "missing-first": [MISSING, -1, 1, 5, 5, 0.1],
        "negative-then-missing": [-1, MISSING, 1, 5, 5, 0.1],
        "nan-last": [0, 2, 1, 5, 5, 3, NAN],
        # binomial model
        "binomial-0.02": [1, 4, 4, 50, 100, 0.02],
        "binomial-c1-above-n1": [5, 7, 6, 3, 4, 0.2],
        "binomial-counts-above-c2": [1, 5, 3, 10, 10, 0.1],
        "binomial-certain-second": [3, 7, 9, 10, 5, 0.45],
        "binomial-r1-above-n1": [0, 8, 6, 5, 10, 0.3],
        "binomial-n1-3e9": [0, 2, 1, 3e9, 5, 0.1],
        "binomial-p-zero": [0, 2, 1, 5, 5, 0.0],
        "binomial-p-subnormal": [0, 9, 8, 100, 100, 5e-324],
        "binomial-p-below-one": [3, 40, 30, 50, 50, 0.9999999999999999],
        "binomial-2p53": [0, 2 ** 53, 2 ** 53, 2 ** 53, 2 ** 53, 0.5],
        "binomial-2p31": [0, 2147483647, 2147483646, 2147483647, 2147483647, 1e-9],
        # lot-size model
        "lot-1000": [1, 4, 4, 50, 100, 10, 1000],
        "lot-c1-below-lower": [2, 9, 9, 10, 5, 15, 20],
        "lot-3e9": [1, 4, 4, 50, 100, 10, 3e9],
        "lot-D-zero": [0, 2, 1, 5, 5, 0, 10],
        "lot-D-equals-N": [0, 2, 1, 5, 5, 10, 10],
        "lot-2p31": [10, 2147483647, 1000, 100000, 100000, 5000000, 2147483647],
        "lot-2p53": [0, 2 ** 53, 2 ** 53, 2 ** 52, 2 ** 52, 2 ** 52, 2 ** 53],
        "lot-above-2p31-settled": [0, 2, 1, 5, 5, 3, 2147483648],
        # the largest plans the harness still calls (see work_fits in
        # fuzz_probacc2.cpp); the slower ones are bench_adversarial's
        "near-work-bound-binomial": [0, 2147483647, 2147483646, 2147483647, 2147483647, 1.4e-6],
        "near-work-bound-lot": [0, 2147483647, 40000, 40000, 40000, 1073741823, 2147483647],
    }
    for name, args in plans.items():
        p[name] = probacc2(args)
    p["flags-clear"] = probacc2([1, 2, 3, 5, 5, 0.1], fill=0x00, flags=0x00)

    e = t.setdefault("fuzz_exp_guarded", {})
    for name, x in {
        "zero": 0.0, "unit-tiny": 1e-20, "unit-tiny-neg": -1e-20, "unit-edge": 2.7e-20, "unit-edge-neg": -2.7e-20,
        "one": 1.0, "minus-one": -1.0, "underflow-edge": -708.3964185,
        "underflow-below": nextafter(-708.3964185, -INF), "ln-dbl-max": 709.782712893384,
        "ln-dbl-max-below": nextafter(709.782712893384, 0.0), "overflow-edge": 709.78271289339,
        "overflow-above": nextafter(709.78271289339, INF), "plus-inf": INF, "minus-inf": -INF, "nan": NAN,
        "huge-resumed": 1.4e9, "huger-resumed": 1e10, "mid": -300.25,
    }.items():
        e[name] = selected(0, x)
    for name, (x, k) in {
        "s-0.75-3": (0.75, 3), "s-dbl-min": (1.0, -1022), "s-to-zero": (1.0, -1024), "s-to-inf": (-1.0, 1024),
        "s-neg-underflow": (-3.0, -2000), "s-neg-zero": (-0.0, 5), "s-subnormal-down": (5e-324, -1),
        "s-subnormal-up": (5e-324, 60), "s-int-max": (1.5, 2147483647), "s-int-min": (1.5, -2147483648),
    }.items():
        e[name] = scale(x, k)

    w = t.setdefault("fuzz_pow_guarded", {})
    for name, (x, y) in {
        "zero-zero": (0.0, 0.0), "negzero-zero": (-0.0, 0.0), "zero-three": (0.0, 3.0), "zero-minus-one": (0.0, -1.0),
        "seven-half-zero": (7.5, 0.0), "minus-two-three": (-2.0, 3.0), "two-minus-three": (2.0, -3.0),
        "minus-two-minus-one": (-2.0, -1.0), "ten-400": (10.0, 400.0), "ten-400.5": (10.0, 400.5),
        "ten-3e9": (10.0, 3e9), "half-3e9": (0.5, 3e9), "two-minus-1074": (2.0, -1074.0),
        "minus-eight-third": (-8.0, 1.0 / 3.0), "minus-two-3e9": (-2.0, 3e9), "two-half": (2.0, 0.5),
        "inf-half": (INF, 0.5), "inf-minus-half": (INF, -0.5), "one-0.3": (1.0, 0.3),
        "int-range": (1.0000001, 2147483647.0), "int-range-half": (1.0000001, 2147483647.5),
        "two-inf": (2.0, INF), "half-inf": (0.5, INF), "two-minus-inf": (2.0, -INF),
        "p-n1": (0.1, 50.0), "p-large-n1": (0.9999, 2147483647.0), "nan-y": (2.0, NAN), "nan-x": (NAN, 0.5),
        "one-inf": (1.0, INF), "subnormal-base": (5e-324, 0.75),
    }.items():
        w[name] = plain(x, y)

    g = t.setdefault("fuzz_log_gamma", {})
    for name, x in {
        "one": 1.0, "two": 2.0, "below-one": 0.9999999999999999, "below-two": nextafter(2.0, 0.0), "one-half": 0.5,
        "three-half": 1.5, "three-and-half": 3.5, "fourteen-half": 14.5, "fifteen-half": 15.5, "zero": 0.0,
        "minus-three": -3.0, "subnormal": 1e-310, "dbl-min": 2.2250738585072014e-308, "tiny": 1e-300,
        "fifteen": 15.0, "below-fifteen": 14.999999999999998, "huge": 1e306, "minimum": 1.4616321449683622,
    }.items():
        g["lg-" + name] = selected(0, x)
    for name, x in {"fifteen": 15.0, "large": 1e10, "huge": 1e300}.items():
        g["st-" + name] = selected(1, x)
    for name, x in {"switch": 0.03125, "above-switch": 0.03125000000000001, "zero": 0.0, "minus-half": -0.5,
                    "tiny": 1e-300, "near-minus-one": -0.9999999999}.items():
        g["l1p-" + name] = selected(2, x)
    for name, (a, b) in {"zero-one": (0.0, 1.0), "two-minus-one": (2.0, -1.0), "one-one": (1.0, 1.0),
                         "fifteen-one": (15.0, 1.0), "large-small": (1e6, 3.5), "both-large": (1e9, 2e9),
                         "below-fifteen": (14.0, 0.25)}.items():
        g["lb-" + name] = selected(3, a, b)
    # past finding: a NaN argument reached the truncation to a 32-bit integer
    g["regression-lg-nan"] = selected(0, NAN)

    b = t.setdefault("fuzz_beta_ratio", {})
    for name, (x, a, bb) in {
        "small-param": (0.3, 0.5, 2.0), "half-million": (0.5, 1e6, 1e6), "uniform-low": (0.5, 1.0, 1.0),
        "uniform-high": (0.7, 1.0, 1.0), "too-big": (0.5, 3e9, 5.0), "x-above-one": (1.5, 2.0, 3.0),
        "x-negative": (-0.1, 2.0, 3.0), "x-zero": (0.0, 2.0, 3.0), "x-one": (1.0, 2.0, 3.0),
        "no-fallback": (0.5, 4000.0, 4000.0), "fallback-edge": (0.01, 5001.0, 101.0),
        "max-params": (0.5, 2147483647.0, 2147483647.0), "binomial": (0.1, 3.0, 48.0),
        "far-tail": (1e-5, 400.0, 2.0), "density-overflow": (1e-300, 0.5, 0.5), "a-zero": (0.5, 0.0, 2.0),
    }.items():
        b[name] = plain(x, a, bb)
    b["regression-nan-x"] = plain(NAN, 2.0, 3.0)

    h = t.setdefault("fuzz_hyper_cdf", {})
    for name, args in {
        "top": (10, 3, 4, 3), "above-top": (10, 3, 4, 4), "bottom": (10, 3, 4, 0), "below-support": (10, 8, 5, 2),
        "fractional": (10.9, 3.7, 4.2, 1.9), "N-zero": (0, 0, 0, 0), "N-negative": (-5, 1, 1, 0),
        "N-2p31": (2147483648, 10, 10, 1), "N-floored": (2147483647.5, 10, 10, 1), "K-negative": (10, -1, 3, 0),
        "K-above": (10, 11, 3, 0), "n-above": (10, 3, 11, 0), "K-zero": (10, 0, 4, 0),
        "all-transforms": (100, 80, 90, 75), "underflow": (1000, 500, 500, 10),
        "large": (2147483647, 1073741823, 536870911, 268435455), "large-tail": (2147483647, 10, 1000000, 3),
    }.items():
        h[name] = plain(*args)

    n = t.setdefault("fuzz_normal_cdf", {})
    for name, x in {
        "zero": 0.0, "neg-zero": -0.0, "q975": 1.959963984540054, "q025": -1.959963984540054,
        "edge1": 0.46875 * SQRT2, "edge1-neg": -0.46875 * SQRT2, "edge2": 4.0 * SQRT2, "edge2-neg": -4.0 * SQRT2,
        "tail-37.5": -37.5, "tail-37.7": -37.7, "tail-38": 38.0, "huge": 1e300, "minus-inf": -INF, "inf": INF,
        "nan": NAN, "cutoff": 1003.7843389117924 * SQRT2,
    }.items():
        n[name] = plain(x)
    return t


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus")
    for target, files in seeds().items():
        directory = os.path.join(root, target)
        os.makedirs(directory, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
