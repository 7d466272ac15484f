#!/usr/bin/env python3
"""Throughput of `probacc2 batch`: rows per second on a file of realistic
plans read from the page cache, on 1 thread and on more.

    python3 bench/batch_throughput.py [--tool build/probacc2] [--rows 2000000]
                                      [--threads 1,8] [--repeat 5] [--file PATH]

The plans file (written once, seeded, kept for later runs) mixes the two
models the way an inspection department's list of plans does: 70 % binomial
rows c1,r1,c2,n1,n2,p and 30 % lot-size rows c1,r1,c2,n1,n2,D,N. Sample sizes
follow the usual code-letter series (8 to 500), the second sample equal to
the first or twice it, acceptance numbers 0 to 5 with r1 and c2 a few above
c1; p has four decimals up to 0.1, lot sizes run from 500 to 10000 with D up
to a twentieth of the lot. The file is read once before timing, so every
timed run reads it from the page cache; the output goes to /dev/null. The
best of --repeat runs is reported for each thread count, with the ratio to
the first.
"""
import argparse
import os
import random
import subprocess
import sys
import time

SAMPLE_SIZES = [8, 13, 20, 32, 50, 80, 125, 200, 315, 500]
LOT_SIZES = [500, 1000, 2000, 5000, 10000]


def write_plans(path, rows, seed=12):
    rng = random.Random(seed)
    with open(path, "w") as f:
        f.write("c1,r1,c2,n1,n2,p_or_D,N\n")
        lines = []
        for _ in range(rows):
            n1 = rng.choice(SAMPLE_SIZES)
            n2 = rng.choice([n1, 2 * n1])
            c1 = rng.randint(0, 5)
            r1 = c1 + rng.randint(2, 5)
            c2 = c1 + rng.randint(1, 6)
            if rng.random() < 0.3:
                lot = max(rng.choice(LOT_SIZES), n1 + n2)
                lines.append(f"{c1},{r1},{c2},{n1},{n2},{rng.randint(0, lot // 20)},{lot}\n")
            else:
                lines.append(f"{c1},{r1},{c2},{n1},{n2},{rng.randint(0, 1000) / 10000}\n")
            if len(lines) == 100000:
                f.writelines(lines)
                lines = []
        f.writelines(lines)


def timed_run(tool, path, threads):
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        result = subprocess.run([tool, "batch", path, "--threads", str(threads)], stdout=sink,
                                stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{tool} batch exited with {result.returncode}: {result.stderr.decode()[:400]}")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", default="build/probacc2")
    parser.add_argument("--rows", type=int, default=2000000)
    parser.add_argument("--threads", default="1,8")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--file", default=None, help="the plans file (default: /tmp/probacc2_plans_ROWS.csv)")
    args = parser.parse_args()

    path = args.file or f"/tmp/probacc2_plans_{args.rows}.csv"
    if not os.path.exists(path):
        print(f"writing {args.rows} plans to {path}", file=sys.stderr)
        write_plans(path, args.rows)
    with open(path, "rb") as f:  # into the page cache
        while f.read(1 << 24):
            pass
    size = os.path.getsize(path)
    counts = [int(t) for t in args.threads.split(",")]
    timed_run(args.tool, path, counts[-1])  # warm-up, untimed

    print(f"{args.rows} rows, {size / 1e6:.1f} MB, best of {args.repeat} runs, {os.cpu_count()} CPUs")
    print()
    print("| threads | seconds | rows/s | vs 1st |")
    print("|---:|---:|---:|---:|")
    first = None
    for threads in counts:
        best = min(timed_run(args.tool, path, threads) for _ in range(args.repeat))
        rate = args.rows / best
        first = first or rate
        print(f"| {threads} | {best:.3f} | {rate / 1e6:.2f} million | {rate / first:.1f}x |")


if __name__ == "__main__":
    main()
