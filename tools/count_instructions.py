#!/usr/bin/env python3
"""Instructions per PROBACC2 call, counted by callgrind, for benchmark plans.

For each plan named (a case of bench/data/reference.txt, by default the small
binomial plans users type most), the plan's points are written as
host/refhost_bits input, repeated --repeat times, and the reference host
runs them under valgrind's callgrind with collection on inside
probacc2_eval only: the count covers the module's whole call (the frame,
the screening, the model, the kernels and the C library's logarithms it
calls), not the host's reading and printing. Callgrind counts instructions
exactly, so the figure does not move with the load of the machine, unlike
a time.

Usage:
  tools/count_instructions.py [--build build] [--also DIR ...] [--case NAME ...] [--repeat 200]

--also adds a column for another build (an earlier commit's, say); each
build is used with its own refhost_bits and tirsolek.so. Prints a markdown
table. Needs valgrind.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASES = [
    "small/binomial/0,2,1,8,8",
    "binomial/n1=10",
    "small/binomial/1,3,4,20,20",
    "small/binomial/2,5,6,32,32",
    "typical/binomial/1,4,4,50,100",
]


def points(case):
    rows = []
    with open(os.path.join(ROOT, "bench", "data", "reference.txt")) as f:
        for line in f:
            fields = line.split()
            if len(fields) > 4 and fields[1] == case:
                n = int(fields[3])
                rows.append([float.fromhex(x) for x in fields[4:4 + n]])
    return rows


def per_call(build, rows, repeat, work):
    path = os.path.join(work, "inputs.txt")
    with open(path, "w") as f:
        for _ in range(repeat):
            for r in rows:
                f.write(" ".join("%016x" % struct.unpack("<Q", struct.pack("<d", x))[0] for x in r) + "\n")
    out = os.path.join(work, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--toggle-collect=probacc2_eval*",
                    os.path.join(build, "host", "refhost_bits"), os.path.join(build, "tirsolek.so"), path],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1]) / (repeat * len(rows))
    raise RuntimeError("no totals in %s" % out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--also", action="append", default=[], help="another build directory, for a column of its own")
    ap.add_argument("--case", action="append", default=[], help="a benchmark case (default: the small binomial plans)")
    ap.add_argument("--repeat", type=int, default=200)
    a = ap.parse_args()
    builds = [os.path.abspath(b) for b in a.also] + [os.path.abspath(a.build)]
    for b in builds:
        for name in ("host/refhost_bits", "tirsolek.so"):
            if not os.path.exists(os.path.join(b, name)):
                sys.stderr.write("missing: %s\n" % os.path.join(b, name))
                return 2
    print("| plan (points of bench/data/reference.txt) | " + " | ".join("`%s`" % os.path.relpath(b, ROOT) if b.startswith(ROOT) else "`%s`" % b for b in builds) + " |")
    print("|---|" + "---:|" * len(builds))
    with tempfile.TemporaryDirectory(prefix="tirsolek-count-") as work:
        for case in a.case or CASES:
            rows = points(case)
            if not rows:
                sys.stderr.write("no case %s in bench/data/reference.txt\n" % case)
                return 2
            counts = [per_call(b, rows, a.repeat, work) for b in builds]
            print("| %s (%d points) | %s |" % (case, len(rows), " | ".join("%.0f" % c for c in counts)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
