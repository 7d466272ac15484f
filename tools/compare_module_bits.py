#!/usr/bin/env python3
"""PROBACC2 of this build's module against an earlier module, bit for bit,
under all four rounding modes.

A change meant to keep every result bit (less glue around the same
floating-point operations, say) is checked here: each call is evaluated by
host/refhost_bits in the rounding modes to nearest, upward, downward and
toward zero (set with fesetround around the call, as a host may call in any
mode), and every status, every flag byte of the argument slots and every
bit of the result must be the same.

Three ways to run it:

  compare_module_bits.py --baseline-build DIR [--build build] [--count 3000000]
      The full comparison against the tirsolek.so of another build (DIR), for
      instance one of the commit before a change: the fixed inputs below
      (--count of them), the inputs of tools/compare_module_results.py with
      the kernels' range edges, the committed reference table
      (tests/data/probacc2_reference.txt) with every small plan on a grid,
      and the benchmark inputs (bench/data/reference.txt).

  compare_module_bits.py --check [--build build]
      The bounded form for CI: the fixed inputs of the count and seed that
      tools/data/module_bits.txt names, against that file's digests of an
      earlier module's outcomes (one SHA-256 per block of calls, the four
      modes of each call in order), and the benchmark inputs. A block that
      differs is named, so that the full comparison can find the call.
      --write-digests writes that file from the baseline build instead.

  compare_module_bits.py --plant [--build build]
      Shows that the check catches a change of one bit's worth: builds the
      module from a copy of this tree in which one sum of the continued
      fraction is reassociated, and passes only when --check fails for it.

The fixed inputs are drawn with integer arithmetic and exactly rounded
operations alone (no library function), so every Python on every machine
writes the same list. Half of them are small binomial plans (samples up to
130, short walks), where a call has the fewest kernels and the most glue;
the rest are both models across their range: the plans of the sampling
tables, small lot-size plans, random plans up to 10^5 items, lots and samples
near 2147483647, huge samples, and argument lists that validation refuses.

Exit status 0 when everything agrees (with --plant: when the planted change
is caught), 1 otherwise, 2 when a build is missing or a run fails.
"""

import argparse
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import compare_module_results as cmr  # noqa: E402

MODES = ("nearest", "upward", "downward", "towardzero")
DIGESTS = os.path.join(HERE, "data", "module_bits.txt")
BLOCK = 1000

PLAN_NUMBERS = cmr.PLAN_NUMBERS
SAMPLE_SIZES = cmr.SAMPLE_SIZES
LARGEST = 2**31 - 1


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", float(x)))[0]


def unit(rng):
    """A double uniform in [0, 1): 53 random bits over 2^53, exact."""
    return rng.getrandbits(53) / 9007199254740992.0


def proportion(rng, n_total, c2):
    kind = rng.randrange(100)
    if kind < 60:
        # where the operating characteristic moves
        return unit(rng) * min(1.0, 4.0 * (c2 + 1) / n_total)
    if kind < 80:
        # log-uniform from 2^-30 to 1: an odd 53-bit fraction times 2^-e
        return ((rng.getrandbits(52) | 1) + 2**52) / 2.0**(53 + rng.randrange(31))
    if kind < 95:
        # grid points of an OC table
        return rng.randrange(10001) / 10000.0
    return rng.choice([0.0, 1.0, 0.5, 2.0**-1074, 2.0**-997, 1.0 - 2.0**-53, 0.03125, 0.03125 + 2.0**-57])


def small_binomial(rng):
    c1 = rng.randrange(4)
    r1 = c1 + 2 + rng.randrange(4)
    c2 = c1 + 1 + rng.randrange(8)
    n1 = rng.choice(SAMPLE_SIZES[:10]) if rng.randrange(2) else rng.randrange(1, 131)
    n2 = rng.choice([n1, n1, n1, 2 * n1, rng.randrange(1, 131)])
    return [c1, r1, c2, n1, n2, proportion(rng, n1 + n2, c2)]


def table_plan(rng):
    c1, r1, c2 = rng.choice(PLAN_NUMBERS)
    n1 = rng.choice(SAMPLE_SIZES)
    n2 = n1 * rng.choice([1, 1, 2])
    p = proportion(rng, n1 + n2, c2)
    if rng.randrange(2):
        return [c1, r1, c2, n1, n2, p]
    return [c1, r1, c2, n1, n2] + lot(rng, n1, n2, p)


def lot(rng, n1, n2, p):
    n = n1 + n2
    big_n = min(max(n, n * rng.choice([1, 1, 2, 5, 10, 100, 1000]) + rng.randrange(3)), 10**7)
    d = min(big_n, int(p * big_n + 0.5))
    return [d, big_n]


def small_lot(rng):
    n1 = rng.randrange(1, 60)
    n2 = rng.randrange(1, 120)
    big_n = n1 + n2 + rng.choice([0, 1, 2, rng.randrange(200), rng.randrange(2000)])
    d = rng.randrange(big_n + 1)
    c1 = rng.randrange(4)
    return [c1, c1 + 2 + rng.randrange(5), c1 + 1 + rng.randrange(9), n1, n2, d, big_n]


def random_plan(rng):
    n1 = rng.randrange(1, 10 ** rng.randrange(1, 6) + 1)
    n2 = max(1, n1 * rng.randrange(1, 21) // 10)
    c1 = rng.randrange(n1 // 5 + 1)
    r1 = c1 + 2 + rng.randrange(max(2, n1 // 50) + 1)
    c2 = c1 + 1 + rng.randrange(max(2, (n1 + n2) // 20) + 1)
    p = proportion(rng, n1 + n2, c2)
    if rng.randrange(2):
        return [c1, r1, c2, n1, n2, p]
    return [c1, r1, c2, n1, n2] + lot(rng, n1, n2, p)


def edge_plan(rng):
    kind = rng.randrange(3)
    if kind == 0:
        # a lot near the largest the kernels take
        big_n = LARGEST + rng.choice([0, 0, 1, -1, rng.randrange(-5000, 5001)])
        n1 = min(rng.randrange(1, 10 ** rng.choice([3, 6, 9]) + 1), big_n // 3)
        n2 = min(max(1, n1 * rng.randrange(1, 31) // 10), big_n // 3)
        d = min(big_n, rng.choice([0, 1, 2, big_n // 1000, big_n // 100, big_n // 10, big_n // 2, big_n]))
        mean = n1 * d // big_n
        c1 = mean + rng.randrange(3)
        return [c1, c1 + 2 + rng.randrange(6), c1 + 1 + 2 * mean + rng.randrange(4), n1, n2, d, big_n]
    if kind == 1:
        # binomial samples whose kernel parameters pass 2147483647 in the walk
        n1 = rng.choice([LARGEST, LARGEST + 1, 2**32 - 1, rng.randrange(2**30, 2**32), rng.randrange(1, 1001)])
        n2 = rng.choice([LARGEST, LARGEST - rng.randrange(41), LARGEST + rng.randrange(1, 41),
                         rng.randrange(2**30, 2**32), rng.randrange(1, 1001)])
        p = ((rng.getrandbits(52) | 1) + 2**52) / 2.0**(53 + rng.randrange(20, 41))
        mean = int(n1 * p)
        c1 = mean + rng.randrange(3)
        return [c1, c1 + 2 + rng.randrange(40), c1 + 1 + int((n1 + n2) * p) + rng.randrange(40), n1, n2, p]
    # huge samples near the mean count: the cube-root fallback of the beta ratio
    n1 = rng.randrange(10**5, 10**7)
    n2 = n1 * rng.choice([1, 2])
    p = (rng.randrange(5, 50) + unit(rng)) / 100.0
    c1 = int(p * n1)
    return [c1, c1 + 2 + rng.randrange(4), max(c1 + 1, int(p * (n1 + n2))), n1, n2, p]


def refused(rng, args):
    args = list(args)
    kind = rng.randrange(7)
    i = rng.randrange(len(args))
    if kind == 0:
        args[i] = -rng.choice([1.0, 0.5, 2.0**-1074])
    elif kind == 1:
        args[i] = rng.choice([float("inf"), -float("inf"), float("nan")])
    elif kind == 2:
        args[1] = args[0] + 1
    elif kind == 3:
        args[2] = args[0]
    elif kind == 4:
        args[rng.choice([3, 4])] = rng.choice([0.0, 0.5, -0.0])
    elif kind == 5:
        if len(args) == 6:
            args[5] = 1.0 + rng.choice([2.0**-52, 1.0])
        else:
            args[6] = args[3] + args[4] - 1
    else:
        args[i] = -0.0
    return args


def fixed_inputs(count, seed):
    """The fixed list of argument lists (doubles), the same on every machine."""
    import random
    rng = random.Random(seed)
    rows = []
    for _ in range(count):
        kind = rng.randrange(100)
        if kind < 50:
            args = small_binomial(rng)
        elif kind < 65:
            args = table_plan(rng)
        elif kind < 77:
            args = small_lot(rng)
        elif kind < 89:
            args = random_plan(rng)
        else:
            args = edge_plan(rng)
        if rng.randrange(10) == 0:
            # fractional counts, truncated by the module
            for j in [0, 1, 2, 3, 4] + ([5, 6] if len(args) == 7 else []):
                args[j] = args[j] + rng.choice([0.0, 0.25, 0.75])
        if rng.randrange(25) == 0:
            args = refused(rng, args)
        rows.append([float(a) for a in args])
    return rows


def bench_inputs():
    """The PROBACC2 inputs of the benchmarks (bench/data/reference.txt)."""
    rows = []
    with open(os.path.join(ROOT, "bench", "data", "reference.txt")) as f:
        for line in f:
            fields = line.split()
            if len(fields) < 4 or fields[0] not in ("probacc2", "growth_n1", "growth_lot"):
                continue
            n = int(fields[3])
            rows.append([float.fromhex(x) for x in fields[4:4 + n]])
    return rows


def write_inputs(path, rows):
    with open(path, "w") as f:
        for r in rows:
            f.write(" ".join("%016x" % bits(x) for x in r) + "\n")


def evaluate(build_or_module, host, rows, work, jobs, name):
    """Every row's four outcomes (one text line each) through the module."""
    module = build_or_module
    if os.path.isdir(module):
        module = os.path.join(module, "tirsolek.so")
    if not os.path.exists(module):
        sys.stderr.write("missing: %s\n" % module)
        sys.exit(2)
    # A private copy: the loader must not take one module for the other.
    private = os.path.join(work, "%s.so" % name)
    shutil.copyfile(module, private)
    parts = max(1, min(jobs, len(rows) // 20000 + 1))
    size = (len(rows) + parts - 1) // parts
    paths = []
    for i in range(parts):
        path = os.path.join(work, "%s-%d.txt" % (name, i))
        write_inputs(path, rows[i * size:(i + 1) * size])
        paths.append(path)

    def run(path):
        r = subprocess.run([host, "--rounding", "all", private, path], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        if r.returncode != 0:
            sys.stderr.write("%s failed (%d): %s" % (host, r.returncode, r.stderr))
            sys.exit(2)
        return r.stdout.splitlines()

    with ThreadPoolExecutor(max_workers=parts) as pool:
        outs = list(pool.map(run, paths))
    lines = [line for out in outs for line in out]
    if len(lines) != 4 * len(rows):
        sys.stderr.write("%s: %d outcome lines for %d calls\n" % (module, len(lines), len(rows)))
        sys.exit(2)
    return lines


def block_digests(lines):
    step = 4 * BLOCK
    return [hashlib.sha256(("\n".join(lines[i:i + step]) + "\n").encode()).hexdigest()
            for i in range(0, len(lines), step)]


def outcomes_digest(lines):
    """One SHA-256 of every outcome line: the benchmark inputs' digest. For
    up to BLOCK calls it is the first block's digest."""
    return hashlib.sha256(("\n".join(lines) + "\n").encode()).hexdigest()


def read_digests(path):
    meta, digests = {}, []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if "=" in line:
                k, v = line.split("=", 1)
                meta[k.strip()] = v.strip()
            else:
                digests.append(line)
    return meta, digests


def host_of(build):
    host = os.path.join(os.path.abspath(build), "host", "refhost_bits")
    if not os.path.exists(host):
        sys.stderr.write("missing: %s (build refhost_bits)\n" % host)
        sys.exit(2)
    return host


def compare_lines(rows, ours, theirs, label):
    differing = []
    for i, r in enumerate(rows):
        a = ours[4 * i:4 * i + 4]
        b = theirs[4 * i:4 * i + 4]
        if a != b:
            differing.append((r, a, b))
    print("%-34s %8d calls x 4 rounding modes, %d calls differ" % (label, len(rows), len(differing)))
    for r, a, b in differing[:5]:
        mode = next(m for m, x, y in zip(MODES, a, b) if x != y)
        print("  %s (%s): now %s, before %s" % (" ".join(repr(x) for x in r), mode,
                                               a[MODES.index(mode)], b[MODES.index(mode)]))
    return len(differing)


def full(a, work):
    host = host_of(a.build)
    sets = [("fixed inputs, seed %d" % a.seed, fixed_inputs(a.count, a.seed))]
    mixed = [r for _, r in cmr.inputs(max(1, a.count // 4), a.seed, edges=True)]
    sets.append(("compare_module_results.py's inputs", mixed))
    sets.append(("reference table and small grid", [r for _, r in cmr.directed_inputs(ROOT)]))
    sets.append(("benchmark inputs", bench_inputs()))
    differing = calls = 0
    for label, rows in sets:
        ours = evaluate(a.build, host, rows, work, a.jobs, "now")
        theirs = evaluate(a.baseline_build, host, rows, work, a.jobs, "before")
        differing += compare_lines(rows, ours, theirs, label)
        calls += len(rows)
    print("against %s: %d of %d calls (x 4 rounding modes) differ in status, flags or result bits"
          % (a.baseline_build, differing, calls))
    return 1 if differing else 0


def write_digests(a, work):
    host = host_of(a.build)
    rows = fixed_inputs(a.count, a.seed)
    lines = evaluate(a.baseline_build, host, rows, work, a.jobs, "before")
    bench = bench_inputs()
    bench_lines = evaluate(a.baseline_build, host, bench, work, a.jobs, "before-bench")
    with open(a.write_digests, "w") as f:
        f.write("# Outcomes of PROBACC2 (status, result bits, flag bytes; the rounding modes %s in\n"
                "# order) of the module %s, for the fixed inputs of\n"
                "# tools/compare_module_bits.py (count and seed below), one SHA-256 per block of\n"
                "# %d calls, and for the benchmark inputs. Written by\n"
                "#   tools/compare_module_bits.py --write-digests %s --baseline-build DIR\n"
                % (", ".join(MODES), a.label or "of the baseline build", BLOCK,
                   os.path.relpath(a.write_digests, ROOT)))
        f.write("count = %d\nseed = %d\nblock = %d\n" % (a.count, a.seed, BLOCK))
        f.write("bench = %s\n" % outcomes_digest(bench_lines))
        for d in block_digests(lines):
            f.write(d + "\n")
    print("wrote %s: %d calls in %d blocks" % (a.write_digests, len(rows), len(block_digests(lines))))
    return 0


def check(a, work, build=None, quiet=False):
    build = build or a.build
    host = host_of(a.build)
    meta, expected = read_digests(a.digests)
    count, seed = int(meta["count"]), int(meta["seed"])
    if int(meta.get("block", BLOCK)) != BLOCK:
        sys.stderr.write("%s: block size %s, want %d\n" % (a.digests, meta.get("block"), BLOCK))
        return 2
    rows = fixed_inputs(count, seed)
    lines = evaluate(build, host, rows, work, a.jobs, "now")
    got = block_digests(lines)
    bad = [i for i, (x, y) in enumerate(zip(got, expected)) if x != y]
    if len(got) != len(expected):
        bad.append(-1)
    bench_lines = evaluate(build, host, bench_inputs(), work, a.jobs, "now-bench")
    bench_ok = outcomes_digest(bench_lines) == meta.get("bench")
    if not quiet:
        print("%d fixed calls (seed %d) x 4 rounding modes in %d blocks of %d: %d blocks differ from %s"
              % (count, seed, len(expected), BLOCK, len(bad), os.path.relpath(a.digests, ROOT)))
        for i in bad[:10]:
            if i >= 0:
                print("  block %d (calls %d to %d)" % (i, i * BLOCK, min(count, (i + 1) * BLOCK) - 1))
        print("benchmark inputs: %s" % ("the same outcomes" if bench_ok else "outcomes differ"))
    return 0 if not bad and bench_ok else 1


# The planted change: one sum of the continued fraction's running
# denominator taken in the other order, which real arithmetic allows and
# IEEE arithmetic does not.
PLANT_FILE = os.path.join("numeric", "beta_ratio_steps.h")
PLANT_FROM = "m = m + (d + two_r) + (d + four_r);"
PLANT_TO = "m = m + ((d + two_r) + (d + four_r));"


def plant(a, work):
    tree = os.path.join(work, "planted")
    # The source tree without builds, history or installed packages.
    ignore = shutil.ignore_patterns(".git", "build", "build-*", "node_modules", "__pycache__")
    shutil.copytree(ROOT, tree, ignore=ignore, symlinks=True)
    path = os.path.join(tree, PLANT_FILE)
    with open(path) as f:
        text = f.read()
    if text.count(PLANT_FROM) != 1:
        sys.stderr.write("%s: the expression to plant is not there once\n" % PLANT_FILE)
        return 2
    with open(path, "w") as f:
        f.write(text.replace(PLANT_FROM, PLANT_TO))
    build = os.path.join(work, "planted-build")
    configure = ["cmake", "-S", tree, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DTIRSOLEK_TESTS=OFF",
                 "-DTIRSOLEK_BENCH=OFF", "-DTIRSOLEK_TOOLS=OFF", "-DTIRSOLEK_WEB=OFF"]
    for command in (configure, ["cmake", "--build", build, "-j", str(a.jobs), "--target", "tirsolek"]):
        r = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            sys.stderr.write("%s failed:\n%s" % (" ".join(command), r.stdout[-4000:]))
            return 2
    print("planted: %s: '%s' -> '%s'" % (PLANT_FILE, PLANT_FROM, PLANT_TO))
    status = check(a, work, build=build)
    if status == 1:
        print("the check caught the planted reassociation")
        return 0
    print("the check did NOT catch the planted reassociation")
    return 1


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--baseline-build", help="the other build, whose tirsolek.so gives the earlier outcomes")
    ap.add_argument("--count", type=int, default=3000000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--check", action="store_true", help="the bounded form against the committed digests")
    ap.add_argument("--digests", default=DIGESTS)
    ap.add_argument("--write-digests", help="write the digests of the baseline build's outcomes to this file")
    ap.add_argument("--label", default="", help="with --write-digests: how the file names the baseline")
    ap.add_argument("--plant", action="store_true", help="show that --check catches a planted reassociation")
    ap.add_argument("--keep", help="directory for the inputs and outputs")
    a = ap.parse_args()
    work = a.keep or tempfile.mkdtemp(prefix="tirsolek-bits-")
    os.makedirs(work, exist_ok=True)
    try:
        if a.plant:
            return plant(a, work)
        if a.check:
            return check(a, work)
        if not a.baseline_build:
            sys.stderr.write("needs --baseline-build DIR (or --check, or --plant)\n")
            return 2
        if a.write_digests:
            return write_digests(a, work)
        return full(a, work)
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
