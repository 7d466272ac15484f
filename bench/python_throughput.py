#!/usr/bin/python3
"""The Python package's speed: vectorised tirsolek.evaluate on the realistic
plans of bench/batch_throughput.py against the tool's one-thread batch on the
same file, its scaling over threads, the cost of one scalar call against a
plain Python function call, and tirsolek.dask on a LocalCluster of 1, 2 and
4 worker processes with the per-partition overhead.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_throughput.py \\
        [--tool build/probacc2] [--rows 2000000] [--threads 1,2,4,8] [--repeat 5] [--workers 1,2,4]

Prints Markdown tables (the figures of docs/performance.md). The evaluation
is timed from float64 columns to values and statuses (the two models in one
call each, as two sets of columns), without reading the file; the tool's
batch reads, evaluates and writes its CSV (to /dev/null).
"""
import argparse
import os
import sys
import time
import timeit

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import batch_throughput  # noqa: E402  (the realistic plans file and the tool's timed run)

import tirsolek  # noqa: E402


def read_plans(path):
    """The plans file as two sets of float64 columns: binomial (6) and lot-size (7) rows."""
    six, seven = [], []
    with open(path) as f:
        next(f)
        for line in f:
            fields = line.split(",")
            (six if len(fields) == 6 else seven).append([float(x) for x in fields])
    return (np.ascontiguousarray(np.array(six).T), np.ascontiguousarray(np.array(seven).T))


def evaluate_all(six, seven, threads):
    tirsolek.evaluate(*six, threads=threads)
    tirsolek.evaluate(*seven[:5], D=seven[5], N=seven[6], threads=threads)


def best_of(repeat, call):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def vectorised(args, six, seven, rows):
    tool = best_of(args.repeat, lambda: batch_throughput.timed_run(args.tool, args.path, 1))
    print(f"tool's batch, 1 thread: {tool:.3f} s, {rows / tool / 1e6:.2f} million rows/s")
    print()
    print("| threads | seconds | rows/s | vs 1 thread | vs the tool's 1-thread batch |")
    print("|---:|---:|---:|---:|---:|")
    first = None
    for threads in [int(t) for t in args.threads.split(",")]:
        t = best_of(args.repeat, lambda: evaluate_all(six, seven, threads))
        first = first or t
        print(f"| {threads} | {t:.3f} | {rows / t / 1e6:.2f} million | {first / t:.1f}x | {tool / t:.2f}x |")
    print()


def scalar_overhead():
    def plain(c1, r1, c2, n1, n2, p):
        return p

    n = 200_000
    f = tirsolek.probacc2
    one = min(timeit.repeat(lambda: f(1, 4, 4, 50, 100, 0.02, threads=1), number=n, repeat=5)) / n
    base = min(timeit.repeat(lambda: plain(1, 4, 4, 50, 100, 0.02), number=n, repeat=5)) / n
    # The module's own time for this call, from a long array of it.
    ps = np.full(1_000_000, 0.02)
    inner = best_of(5, lambda: tirsolek.evaluate(1, 4, 4, 50, 100, ps, threads=1)) / ps.size
    print("| call | time per call |")
    print("|---|---:|")
    print(f"| `tirsolek.probacc2(1, 4, 4, 50, 100, 0.02)` | {one * 1e6:.2f} µs |")
    print(f"| a plain Python function of six arguments | {base * 1e6:.3f} µs |")
    print(f"| the same plan in an array of 10^6 (per element) | {inner * 1e6:.3f} µs |")
    print()


def frames(repeat):
    """tirsolek.batch over a frame of 10^6 rows: a float column, and an
    object column of numbers with one cell holding an array (refused without
    being looked into; the numbers converted at once)."""
    import pandas as pd

    n = 1_000_000
    plan = {"c1": 1, "r1": 4, "c2": 4, "n1": 50, "n2": 100}
    floats = pd.DataFrame(dict(plan, p=np.full(n, 0.02)))
    cells = pd.Series(np.full(n, 0.02), dtype=object)
    cells[n // 2] = np.zeros(n)
    objects = pd.DataFrame(dict(plan, p=cells))
    print("| `tirsolek.batch` of 10^6 rows, 4 threads | seconds |")
    print("|---|---:|")
    for name, frame in (("p a float column", floats), ("p an object column, one cell an array of 10^6", objects)):
        print(f"| {name} | {best_of(repeat, lambda: tirsolek.batch(frame, threads=4)):.3f} |")
    print()


def on_dask(args, six, rows_wanted):
    import dask.array as da
    import distributed

    columns = [np.ascontiguousarray(np.resize(c, rows_wanted)) for c in six]
    chunks = 100_000
    print("| workers | seconds | rows/s | vs 1 worker | per-partition overhead |")
    print("|---:|---:|---:|---:|---:|")
    first = None
    for workers in [int(w) for w in args.workers.split(",")]:
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      dashboard_address=None, silence_logs=40) as cluster, \
                distributed.Client(cluster) as client:
            # The columns held by the workers first, so that the timing is
            # of the evaluation and not of sending the inputs.
            d = [da.from_array(c, chunks=chunks).persist() for c in columns]
            distributed.wait(d)
            # Each run a graph of its own name: the scheduler would give a
            # run the result of an earlier one whose keys it still holds.
            runs = iter(range(10 ** 6))

            def run():
                return tirsolek.dask.probacc2(*d, name=f"bench-{workers}-{next(runs)}").compute()

            expected = tirsolek.evaluate(*columns).value
            got = run()  # every worker loads the module
            assert np.array_equal(got.view(np.uint64), expected.view(np.uint64))
            t = best_of(args.repeat, run)
            # Per-partition overhead: many one-row partitions of the same columns.
            tiny = [da.from_array(c[:400], chunks=1).persist() for c in columns]
            distributed.wait(tiny)
            overhead = best_of(args.repeat, lambda: tirsolek.dask.probacc2(
                *tiny, name=f"tiny-{workers}-{next(runs)}").compute()) / 400 * workers
        first = first or t
        print(f"| {workers} | {t:.3f} | {rows_wanted / t / 1e6:.2f} million | {first / t:.1f}x | "
              f"{overhead * 1e3:.2f} ms |")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", default="build/probacc2")
    parser.add_argument("--rows", type=int, default=2_000_000)
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--workers", default="1,2,4")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--file", default=None)
    parser.add_argument("--skip-dask", action="store_true")
    args = parser.parse_args()
    args.path = args.file or f"/tmp/probacc2_plans_{args.rows}.csv"
    if not os.path.exists(args.path):
        batch_throughput.write_plans(args.path, args.rows)
    six, seven = read_plans(args.path)
    rows = six.shape[1] + seven.shape[1]
    print(f"{rows} rows ({six.shape[1]} binomial, {seven.shape[1]} lot-size), best of {args.repeat}, "
          f"{os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.1f}")
    print()
    evaluate_all(six, seven, 1)  # the module loaded, pages touched
    vectorised(args, six, seven, rows)
    scalar_overhead()
    frames(args.repeat)
    if not args.skip_dask:
        import tirsolek.dask  # noqa: F401
        on_dask(args, six, rows)


if __name__ == "__main__":
    main()
