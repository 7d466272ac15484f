#!/usr/bin/env python3
"""Compares PROBACC2 between the Linux module and the Windows DLL under wine.

Writes a deterministic list of argument lists (both models: plans shaped like
the double-sampling tables, random plans up to large sample sizes, a few
huge plans that reach the incomplete beta ratio's cube-root approximation,
and a share of inputs that validation refuses), evaluates it once through the
Linux build's host/refhost_bits with tirsolek.so and once through the
Windows build's host/refhost_bits.exe with tirsolek.dll under wine, and
reports:

- how many calls differ in status or flag bytes (expected: none);
- by kind of plan and model, the share of calls whose result bits are
  identical and the largest difference between the two results, in units in
  the last place and relative (with the input of the overall largest).

Usage:
  tools/compare_module_results.py [--linux-build build] [--windows-build build-win]
                                  [--count 100000] [--seed 1] [--keep DIR]

Exit status 0 when statuses and flags agree everywhere, 1 otherwise, 2 when a
build is missing or a run fails.
"""

import argparse
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

# (c1, r1, c2) triples as double-sampling tables give them, and the sample
# sizes of their code letters.
PLAN_NUMBERS = [
    (0, 2, 1), (0, 3, 3), (1, 3, 4), (1, 4, 4), (2, 5, 6), (3, 6, 9), (3, 7, 8),
    (5, 9, 12), (6, 10, 15), (7, 11, 18), (9, 14, 23), (11, 16, 26), (15, 20, 34),
]
SAMPLE_SIZES = [2, 3, 5, 8, 13, 20, 32, 50, 80, 125, 200, 315, 500, 800, 1250, 2000]


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", float(x)))[0]


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def proportion(rng, n_total, c2):
    """A defect proportion where the operating characteristic moves."""
    kind = rng.random()
    if kind < 0.6:
        return rng.uniform(0.0, min(1.0, 4.0 * (c2 + 1) / n_total))
    if kind < 0.8:
        return 10.0 ** rng.uniform(-8.0, 0.0)
    if kind < 0.95:
        # grid points as an operating-characteristic table uses them
        return round(rng.uniform(0.0, min(1.0, 3.0 * (c2 + 1) / n_total)), 4)
    return rng.choice([0.0, 1.0, 0.5, 1e-300, 1.0 - 2.0 ** -53])


def table_plan(rng):
    c1, r1, c2 = rng.choice(PLAN_NUMBERS)
    n1 = rng.choice(SAMPLE_SIZES)
    n2 = n1 * rng.choice([1, 1, 2])
    return c1, r1, c2, n1, n2


def random_plan(rng):
    n1 = int(10 ** rng.uniform(0.0, 5.0))
    n2 = max(1, int(n1 * 10 ** rng.uniform(-1.0, 0.5)))
    c1 = int(n1 * rng.uniform(0.0, 0.2))
    r1 = c1 + 2 + int(rng.expovariate(1.0 / max(2.0, 0.02 * n1)))
    c2 = c1 + 1 + int(rng.expovariate(1.0 / max(2.0, 0.05 * (n1 + n2))))
    return c1, r1, c2, n1, n2


def huge_plan(rng):
    """Samples of 10^5 to 10^7 items with the acceptance numbers near the
    mean count, where the incomplete beta ratio's continued fraction runs out
    of passes and its cube-root normal approximation takes over."""
    n1 = int(10 ** rng.uniform(5.0, 7.0))
    n2 = n1 * rng.choice([1, 2])
    p = rng.uniform(0.05, 0.5)
    c1 = int(p * n1 * rng.uniform(0.99, 1.01))
    r1 = c1 + 2 + rng.randrange(4)
    c2 = int(p * (n1 + n2) * rng.uniform(0.995, 1.005))
    c2 = max(c2, c1 + 1)
    return (c1, r1, c2, n1, n2), p


def lot(rng, n1, n2, p):
    n = n1 + n2
    big_n = int(n * rng.choice([1.0, 1.2, 2.0, 5.0, 10.0, 100.0, 1000.0]))
    big_n = max(n, min(big_n, 10**7))
    d = min(big_n, max(0, int(round(p * big_n))))
    return d, big_n


def refused(rng, args):
    """Turns a valid argument list into one that validation refuses."""
    args = list(args)
    i = rng.randrange(len(args))
    kind = rng.randrange(6)
    if kind == 0:
        args[i] = -rng.choice([1.0, 0.5, 2.0 ** -1074])
    elif kind == 1:
        args[i] = rng.choice([math.inf, -math.inf, math.nan])
    elif kind == 2:
        args[1] = args[0] + 1  # r1 too small
    elif kind == 3:
        args[2] = args[0]  # c2 not above c1
    elif kind == 4:
        args[rng.choice([3, 4])] = rng.choice([0.0, 0.5, -0.0])
    else:
        if len(args) == 6:
            args[5] = 1.0 + rng.choice([1e-7, 2.0 ** -52, 1.0])
        else:
            args[6] = args[3] + args[4] - 1
    return args


def inputs(count, seed):
    rng = random.Random(seed)
    rows = []
    for _ in range(count):
        kind = rng.random()
        if kind < 0.03:
            category = "huge"
            (c1, r1, c2, n1, n2), p = huge_plan(rng)
        else:
            category = "table" if kind < 0.5 else "random"
            c1, r1, c2, n1, n2 = table_plan(rng) if category == "table" else random_plan(rng)
            p = proportion(rng, n1 + n2, c2)
        if rng.random() < 0.5:
            args = [c1, r1, c2, n1, n2, p]
        else:
            d, big_n = lot(rng, n1, n2, p)
            args = [c1, r1, c2, n1, n2, d, big_n]
        if rng.random() < 0.1:
            # fractional counts, truncated by the module
            for j in (0, 1, 2, 3, 4) + ((5, 6) if len(args) == 7 else ()):
                args[j] = args[j] + rng.choice([0.0, 0.25, 0.999])
        if rng.random() < 0.03:
            args = refused(rng, args)
        rows.append((category, [float(a) for a in args]))
    return rows


def cache_value(build, name):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                m = re.match(r"^%s:[A-Z]+=(.*)$" % re.escape(name), line.strip())
                if m:
                    return m.group(1)
    except OSError:
        pass
    return None


def run(command, input_path):
    result = subprocess.run(command + [input_path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, text=True)
    if result.returncode != 0:
        sys.stderr.write("%s failed (%d):\n%s" % (" ".join(command), result.returncode, result.stderr))
        sys.exit(2)
    out = []
    for line in result.stdout.splitlines():
        line = line.strip()
        if not line:
            continue
        status, value, flags = line.split()
        out.append((int(status), int(value, 16), flags))
    return out


def ordered(b):
    """Bit pattern to an integer that orders doubles as numbers."""
    return -(b & 0x7FFFFFFFFFFFFFFF) if b >> 63 else b


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--linux-build", default=os.path.join(root, "build"))
    ap.add_argument("--windows-build", default=os.path.join(root, "build-win"))
    ap.add_argument("--count", type=int, default=100000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", help="directory for the input and the two outputs")
    a = ap.parse_args()

    linux_build = os.path.abspath(a.linux_build)
    windows_build = os.path.abspath(a.windows_build)
    linux_host = os.path.join(linux_build, "host", "refhost_bits")
    windows_host = os.path.join(windows_build, "host", "refhost_bits.exe")
    for path in (linux_host, os.path.join(linux_build, "tirsolek.so"), windows_host,
                 os.path.join(windows_build, "tirsolek.dll")):
        if not os.path.exists(path):
            sys.stderr.write("missing: %s (build refhost_bits and tirsolek in both builds)\n" % path)
            return 2
    prefix = cache_value(windows_build, "TIRSOLEK_WINEPREFIX") or os.path.join(windows_build, "wineprefix")

    rows = inputs(a.count, a.seed)
    work = a.keep or tempfile.mkdtemp(prefix="tirsolek-compare-")
    os.makedirs(work, exist_ok=True)
    input_path = os.path.join(work, "inputs.txt")
    with open(input_path, "w") as f:
        f.write("# PROBACC2 argument lists as bit patterns, seed %d\n" % a.seed)
        for _, r in rows:
            f.write(" ".join("%016x" % bits(x) for x in r) + "\n")

    linux = run([linux_host, os.path.join(linux_build, "tirsolek.so")], input_path)
    windows = run(["/bin/sh", os.path.join(root, "cmake", "wine-run.sh"), prefix, windows_host,
                   os.path.join(windows_build, "tirsolek.dll")], input_path)
    if len(linux) != len(rows) or len(windows) != len(rows):
        sys.stderr.write("output lengths %d and %d for %d inputs\n" % (len(linux), len(windows), len(rows)))
        return 2
    if a.keep:
        for name, out in (("linux.txt", linux), ("windows.txt", windows)):
            with open(os.path.join(work, name), "w") as f:
                for s, v, fl in out:
                    f.write("%d %016x %s\n" % (s, v, fl))

    mismatched = []
    groups = {}  # (category, model) -> [calls, identical, worst ulps, worst relative, where]
    for (category, r), (ls, lv, lf), (ws, wv, wf) in zip(rows, linux, windows):
        if ls != ws or lf != wf:
            mismatched.append((r, (ls, lf), (ws, wf)))
            continue
        g = groups.setdefault((category, "binomial" if len(r) == 6 else "lot-size"), [0, 0, 0, 0.0, None])
        g[0] += 1
        if lv == wv:
            g[1] += 1
            continue
        ulps = abs(ordered(lv) - ordered(wv))
        x, y = from_bits(lv), from_bits(wv)
        rel = abs(x - y) / max(abs(x), abs(y)) if math.isfinite(x) and math.isfinite(y) else math.inf
        if ulps > g[2]:
            g[2], g[3], g[4] = ulps, rel, (r, x, y)

    def line(label, parts):
        calls = sum(p[0] for p in parts)
        same = sum(p[1] for p in parts)
        worst = max(parts, key=lambda p: p[2])
        text = "%-18s %7d calls, identical %7d (%.4f%%)" % (label, calls, same, 100.0 * same / calls)
        if worst[2]:
            text += ", largest difference %d ulp (relative %.3g)" % (worst[2], worst[3])
        print(text)
        return worst

    n = len(rows)
    print("inputs: %d (seed %d); refused by the module: %d" % (n, a.seed, sum(s != 0 for s, _, _ in linux)))
    print("status or flags differ: %d" % len(mismatched))
    for r, lin, win in mismatched[:10]:
        print("  %s: linux %s, windows %s" % (r, lin, win))
    for key in sorted(groups):
        line("%s %s" % key, [groups[key]])
    realistic = [g for (c, _), g in groups.items() if c != "huge"]
    if realistic:
        line("without huge", realistic)
    worst = line("all", list(groups.values()))
    if worst[4]:
        r, x, y = worst[4]
        print("largest difference at %s: linux %r, windows %r" % (r, x, y))
    if a.keep:
        print("inputs and outputs in %s" % work)
    return 1 if mismatched else 0


if __name__ == "__main__":
    sys.exit(main())
