#!/usr/bin/env python3
"""Compares PROBACC2 between the Linux module and another build of it.

Writes a deterministic list of argument lists (both models: plans shaped like
the double-sampling tables, random plans up to large sample sizes, a few
huge plans that reach the incomplete beta ratio's cube-root approximation,
and a share of inputs that validation refuses), evaluates it once through the
Linux build's host/refhost_bits with tirsolek.so and once through the other
build, and reports:

- how many calls differ in status or flag bytes (expected: none);
- by kind of plan and model, the share of calls whose result bits are
  identical and the largest difference between the two results, in units in
  the last place and relative (with the input of the overall largest).

The other build is one of:
- windows: the Windows build's host/refhost_bits.exe with tirsolek.dll under
  wine; statuses and flags must agree.
- wasm: the page's WebAssembly core (build-web/tirsolek_core.js) under node,
  through web/tests/wasm_bits.cjs; it has no host slots, so no flags.
  Statuses must agree, and the values too except where the two C runtimes'
  logarithm and cube root (glibc's and emscripten's musl) round a last bit
  differently: at most WASM_DIFFERING_SHARE of the calls may differ, each by
  at most WASM_RELATIVE_BOUND relative. With --emscripten-libm LIB (a shared
  library of emscripten's own log and cbrt, web/tests/emscripten_libm.cmake
  builds it) the Linux module runs once more with LIB preloaded, and that run
  must give the wasm core's result bits on every call: what is left of the
  differences then is the C runtimes' and nothing of ours.
- baseline: the tirsolek.so of another Linux build (--baseline-build DIR, a
  build of the module from before a change, say), through the same
  host/refhost_bits. Every status, flag byte and result bit must agree, and
  the inputs add plans at the edges of the kernels' range (lots and samples
  near 2147483647, walks whose second stages pass that bound, tiny plans)
  and the directed sets: every plan of the committed reference table
  (tests/data/probacc2_reference.txt) and every small plan (n1, n2 <= 5) on a
  grid of p and of lots.

Usage:
  tools/compare_module_results.py [--linux-build build] [--against windows|wasm]
                                  [--windows-build build-win] [--web-build build-web]
                                  [--emscripten-libm LIB]
                                  [--count 100000] [--seed 1] [--keep DIR]
  tools/compare_module_results.py --against baseline --baseline-build DIR
                                  [--linux-build build] [--count 500000] [--seed 1] [--keep DIR]

Exit status 0 when the two agree as above, 1 otherwise, 2 when a build is
missing or a run fails.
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

# The wasm core against the Linux module: the share of calls whose values may
# differ, and by how much at most (relative). Seed 1, 1 000 000 calls gave 227
# (28 without the huge plans), the largest 1.65e-12 relative in a huge plan
# (sample sizes near 10^7, where a last-bit change of one logarithm moves the
# sum by thousands of units in the last place), 9e-14 without them.
WASM_DIFFERING_SHARE = 5e-4
WASM_RELATIVE_BOUND = 5e-12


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


# The largest parameter the kernels take, 2^31 - 1.
LARGEST_PARAMETER = 2**31 - 1


def edge_plan(rng):
    """A plan at the edges of the kernels' range: a lot near 2^31 - 1 (either
    side), binomial samples whose second-stage parameters pass 2^31 - 1 within
    the walk, or a tiny plan."""
    kind = rng.randrange(4)
    if kind == 0:
        # lot-size model with N near the largest lot
        big_n = LARGEST_PARAMETER + rng.choice([0, 0, 1, -1, rng.randint(-5000, 5000)])
        n1 = int(10 ** rng.uniform(0.0, rng.choice([3.0, 6.0, 9.0])))
        n2 = max(1, int(n1 * 10 ** rng.uniform(-1.0, 0.5)))
        n1, n2 = min(n1, big_n // 3), min(n2, big_n // 3)
        share = rng.choice([0.0, 1e-9, 1e-6, 1e-3, 0.01, 0.1, 0.5, rng.random()])
        d = min(big_n, int(share * big_n) + rng.choice([0, 0, 1, 2]))
        if rng.random() < 0.1:
            d = big_n - rng.randrange(3)
        mean = n1 * d / big_n
        c1 = max(0, int(mean * rng.uniform(0.5, 1.5)) + rng.randrange(-2, 3))
        r1 = c1 + 2 + rng.randrange(6)
        c2 = c1 + 1 + max(0, int(mean * rng.uniform(0.0, 1.5))) + rng.randrange(4)
        return [c1, r1, c2, n1, n2, d, big_n]
    if kind == 1:
        # binomial samples near and above 2^31 - 1: the kernel's parameters
        # n2 - c2 + k and n1 - c1 cross the bound at some count
        n1 = rng.choice([LARGEST_PARAMETER, LARGEST_PARAMETER + 1, 2**32 - 1,
                         rng.randint(2**30, 2**32), rng.randint(1, 1000)])
        n2 = rng.choice([LARGEST_PARAMETER, LARGEST_PARAMETER - rng.randint(0, 40),
                         LARGEST_PARAMETER + rng.randint(1, 40), rng.randint(2**30, 2**32),
                         rng.randint(1, 1000)])
        p = rng.choice([1e-12, 1e-10, 1e-9, 2e-9, 1e-8, 1e-6, rng.uniform(0.0, 1e-8),
                        10.0 ** rng.uniform(-12.0, -2.0)])
        mean = n1 * p
        c1 = max(0, int(mean * rng.uniform(0.5, 1.5)) + rng.randrange(-2, 3))
        r1 = c1 + 2 + rng.randrange(40)
        c2 = c1 + 1 + int((n1 + n2) * p * rng.uniform(0.0, 1.5)) + rng.randrange(40)
        return [c1, r1, c2, n1, n2, p]
    if kind == 2:
        # a lot-size plan with the whole lot in the samples, or nearly
        n1 = rng.randint(1, 2000)
        n2 = rng.randint(1, 2000)
        big_n = n1 + n2 + rng.choice([0, 0, 1, 2, rng.randint(0, 50)])
        d = rng.randint(0, big_n)
        c1 = rng.randint(0, min(n1, d) + 1)
        return [c1, c1 + 2 + rng.randrange(8), c1 + 1 + rng.randrange(12), n1, n2, d, big_n]
    # tiny plans, every number near the others
    n1 = rng.randint(1, 6)
    n2 = rng.randint(1, 6)
    c1 = rng.randint(0, 6)
    r1 = c1 + 2 + rng.randrange(5)
    c2 = c1 + 1 + rng.randrange(8)
    if rng.random() < 0.5:
        return [c1, r1, c2, n1, n2, rng.choice([rng.random(), 0.5, 1e-300, 5e-324, 1.0 - 2.0 ** -53])]
    big_n = n1 + n2 + rng.randrange(10)
    return [c1, r1, c2, n1, n2, rng.randint(0, big_n), big_n]


def directed_inputs(root):
    """The committed reference table's plans, and every small plan on a grid
    of p and of lots."""
    rows = []
    with open(os.path.join(root, "tests", "data", "probacc2_reference.txt")) as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            nargs = int(fields[1])
            numbers = [float(x) if "x" not in x else float.fromhex(x) for x in fields[2:9]]
            rows.append(("reference", numbers[:nargs]))
    ps = [0.0, 1e-300, 1e-9, 0.001, 0.01, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 0.999, 1.0 - 2.0 ** -53, 1.0]
    for n1 in range(1, 6):
        for n2 in range(1, 6):
            for c1 in range(0, n1 + 2):
                for r1 in range(c1 + 2, n1 + 4):
                    for c2 in range(c1 + 1, n1 + n2 + 2):
                        for p in ps:
                            rows.append(("small grid", [c1, r1, c2, n1, n2, p]))
                        for big_n in (n1 + n2, n1 + n2 + 1, 2 * (n1 + n2) + 3):
                            for d in range(0, big_n + 1):
                                rows.append(("small grid", [c1, r1, c2, n1, n2, d, big_n]))
    return [(c, [float(a) for a in r]) for c, r in rows]


def inputs(count, seed, edges=False):
    rng = random.Random(seed)
    rows = []
    for _ in range(count):
        if edges and rng.random() < 0.1:
            args = edge_plan(rng)
            if rng.random() < 0.03:
                args = refused(rng, args)
            rows.append(("edge", [float(a) for a in args]))
            continue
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


def run(command, input_path, env=None):
    result = subprocess.run(command + [input_path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, text=True, env=env)
    if result.returncode != 0:
        sys.stderr.write("%s failed (%d):\n%s" % (" ".join(command), result.returncode, result.stderr))
        sys.exit(2)
    out = []
    for line in result.stdout.splitlines():
        fields = line.split()
        if not fields:
            continue
        status, value = fields[0], fields[1]
        flags = fields[2] if len(fields) > 2 else None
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
    ap.add_argument("--against", choices=("windows", "wasm", "baseline"), default="windows")
    ap.add_argument("--windows-build", default=os.path.join(root, "build-win"))
    ap.add_argument("--web-build", default=os.path.join(root, "build-web"))
    ap.add_argument("--emscripten-libm", help="with --against wasm: emscripten's log and cbrt as a shared library")
    ap.add_argument("--baseline-build", help="with --against baseline: the other Linux build")
    ap.add_argument("--count", type=int, default=100000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", help="directory for the input and the two outputs")
    a = ap.parse_args()

    linux_build = os.path.abspath(a.linux_build)
    linux_host = os.path.join(linux_build, "host", "refhost_bits")
    needed = [linux_host, os.path.join(linux_build, "tirsolek.so")]
    if a.against == "windows":
        windows_build = os.path.abspath(a.windows_build)
        windows_host = os.path.join(windows_build, "host", "refhost_bits.exe")
        needed += [windows_host, os.path.join(windows_build, "tirsolek.dll")]
        prefix = cache_value(windows_build, "TIRSOLEK_WINEPREFIX") or os.path.join(windows_build, "wineprefix")
        other = ["/bin/sh", os.path.join(root, "cmake", "wine-run.sh"), prefix, windows_host,
                 os.path.join(windows_build, "tirsolek.dll")]
    elif a.against == "baseline":
        if not a.baseline_build:
            sys.stderr.write("--against baseline needs --baseline-build DIR\n")
            return 2
        baseline_module = os.path.join(os.path.abspath(a.baseline_build), "tirsolek.so")
        needed.append(baseline_module)
        other = [linux_host, baseline_module]
    else:
        core = os.path.join(os.path.abspath(a.web_build), "tirsolek_core.js")
        needed.append(core)
        other = ["node", os.path.join(root, "web", "tests", "wasm_bits.cjs"), core]
    for path in needed:
        if not os.path.exists(path):
            sys.stderr.write("missing: %s (build refhost_bits and tirsolek, and the other build)\n" % path)
            return 2

    rows = inputs(a.count, a.seed, edges=a.against == "baseline")
    if a.against == "baseline":
        rows += directed_inputs(root)
    work = a.keep or tempfile.mkdtemp(prefix="tirsolek-compare-")
    os.makedirs(work, exist_ok=True)
    input_path = os.path.join(work, "inputs.txt")
    with open(input_path, "w") as f:
        f.write("# PROBACC2 argument lists as bit patterns, seed %d\n" % a.seed)
        for _, r in rows:
            f.write(" ".join("%016x" % bits(x) for x in r) + "\n")

    linux = run([linux_host, os.path.join(linux_build, "tirsolek.so")], input_path)
    theirs = run(other, input_path)
    if len(linux) != len(rows) or len(theirs) != len(rows):
        sys.stderr.write("output lengths %d and %d for %d inputs\n" % (len(linux), len(theirs), len(rows)))
        return 2
    if a.keep:
        for name, out in (("linux.txt", linux), ("%s.txt" % a.against, theirs)):
            with open(os.path.join(work, name), "w") as f:
                for s, v, fl in out:
                    f.write("%d %016x %s\n" % (s, v, fl or "-"))

    mismatched = []
    largest_relative = 0.0
    groups = {}  # (category, model) -> [calls, identical, worst ulps, worst relative, where]
    for (category, r), (ls, lv, lf), (ws, wv, wf) in zip(rows, linux, theirs):
        if ls != ws or (wf is not None and lf != wf):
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
        largest_relative = max(largest_relative, rel)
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
        print("  %s: linux %s, %s %s" % (r, lin, a.against, win))
    for key in sorted(groups):
        line("%s %s" % key, [groups[key]])
    realistic = [g for (c, _), g in groups.items() if c != "huge"]
    if realistic:
        line("without huge", realistic)
    worst = line("all", list(groups.values()))
    if worst[4]:
        r, x, y = worst[4]
        print("largest difference at %s: linux %r, %s %r" % (r, x, a.against, y))
    if a.keep:
        print("inputs and outputs in %s" % work)
    if a.against == "baseline":
        differing = len(mismatched) + sum(g[0] - g[1] for g in groups.values())
        print("against the baseline: %d of %d calls differ in status, flags or result bits" % (differing, n))
        return 1 if differing else 0
    if mismatched:
        return 1
    if a.against == "wasm" and a.emscripten_libm:
        env = dict(os.environ, LD_PRELOAD=os.path.abspath(a.emscripten_libm))
        same_libm = run([linux_host, os.path.join(linux_build, "tirsolek.so")], input_path, env)
        unequal = [(r, m[:2], w[:2]) for (_, r), m, w in zip(rows, same_libm, theirs) if m[:2] != w[:2]]
        print("with emscripten's log and cbrt in the Linux module: %d of %d calls differ in status or value"
              % (len(unequal), len(rows)))
        for r, m, w in unequal[:10]:
            print("  %s: linux %s, wasm %s" % (r, m, w))
        if len(same_libm) != len(rows) or unequal:
            return 1
    if a.against == "wasm":
        calls = sum(g[0] for g in groups.values())
        differing = calls - sum(g[1] for g in groups.values())
        allowed = int(WASM_DIFFERING_SHARE * calls)
        print("values that differ: %d (at most %d allowed), each by at most %.3g relative (%.3g allowed)"
              % (differing, allowed, largest_relative, WASM_RELATIVE_BOUND))
        if differing > allowed or largest_relative > WASM_RELATIVE_BOUND:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
