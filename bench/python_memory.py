#!/usr/bin/python3
"""The Python package's memory and call cost: the memory tirsolek.probacc2
and tirsolek.evaluate take beyond their arguments over one large float64
array of p with the plan as scalars (and over a broadcast of a column of p
against a row of n1, which never exists as an array), and the cost of one
call with a Python float, a numpy scalar, a 0-d array and a 1-element
array, and how soon Ctrl-C (SIGINT) stops a long call of heavy rows.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_memory.py \\
        [--sizes 10000000,100000000] [--threads 4] [--repeat 20000]

Each size runs in a child process of its own, which makes its argument in
place (no temporaries), reads its resident set (VmRSS) and then, after the
call, its peak (VmHWM): the difference is what the call added. Prints
Markdown tables (the figures of docs/performance.md).
"""
import argparse
import json
import os
import subprocess
import sys
import time
import timeit

CHILD = r"""
import json, sys, time
import numpy as np
import tirsolek

def status(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
n, threads, what = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
tirsolek.probacc2(1, 4, 4, 50, 100, 0.02)  # the module loaded before measuring
if what == "broadcast":
    rows = 1000
    p = np.linspace(0.0, 0.1, n // rows)[:, None]
    n1 = np.linspace(20.0, 80.0, rows)
    args = (1, 4, 4, n1, 100, p)
else:
    p = np.empty(n)
    np.random.default_rng(1).random(out=p)
    p *= 0.1
    args = (1, 4, 4, 50, 100, p)
before = status("VmRSS")
start = time.perf_counter()
if what == "evaluate":
    result = tirsolek.evaluate(*args, threads=threads)
    output = result.value.nbytes + result.status.nbytes
else:
    result = tirsolek.probacc2(*args, threads=threads)
    output = result.nbytes
seconds = time.perf_counter() - start
print(json.dumps({"extra": status("VmHWM") - before, "output": output, "seconds": seconds}))
"""


def measure(n, threads, what):
    run = subprocess.run([sys.executable, "-c", CHILD, str(n), str(threads), what],
                         capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


LONG_CALL = r"""
import sys
import signal
import numpy as np
import tirsolek
# Python's own handler, even where this process was started with SIGINT
# ignored (a background job of a shell).
signal.signal(signal.SIGINT, signal.default_int_handler)
p = np.full(1_000_000, 0.002)   # about 80 us a row
print("go", flush=True)
try:
    tirsolek.probacc2(1000, 3000, 4000, 1e6, 1e6, p, threads=int(sys.argv[1]))
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""


def interrupt_latency(threads, trials=5):
    """The longest time from SIGINT to the child's KeyboardInterrupt, in seconds."""
    import signal
    longest = 0.0
    for _ in range(trials):
        child = subprocess.Popen([sys.executable, "-c", LONG_CALL, str(threads)], stdout=subprocess.PIPE, text=True)
        child.stdout.readline()
        time.sleep(0.3)
        sent = time.perf_counter()
        child.send_signal(signal.SIGINT)
        line = child.stdout.readline()
        latency = time.perf_counter() - sent
        child.wait()
        assert line == "interrupted\n", line
        longest = max(longest, latency)
    return longest


def call_costs(repeat):
    import numpy as np
    import tirsolek
    f = tirsolek.probacc2
    for name, v in [("Python float", 0.02), ("np.float64", np.float64(0.02)), ("0-d array", np.array(0.02)),
                    ("1-element array", np.array([0.02]))]:
        best = min(timeit.repeat(lambda: f(1, 4, 4, 50, 100, v), number=repeat, repeat=5)) / repeat
        print(f"| {name} | {best * 1e6:.2f} |")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sizes", default="10000000,100000000")
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--repeat", type=int, default=20000)
    args = ap.parse_args()
    print(f"threads: {args.threads}")
    print()
    print("| call | elements | output MB | extra MB | extra beyond the output MB | seconds | million elements/s |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for n in (int(s) for s in args.sizes.split(",")):
        for what in ("probacc2", "evaluate", "broadcast"):
            m = measure(n, args.threads, what)
            print(f"| {what} | {n:.0e} | {m['output'] / 1e6:.0f} | {m['extra'] / 1e6:.1f} | "
                  f"{(m['extra'] - m['output']) / 1e6:.1f} | {m['seconds']:.2f} | {n / m['seconds'] / 1e6:.1f} |")
    print()
    print("| one call with p as | microseconds |")
    print("|---|---:|")
    call_costs(args.repeat)
    print()
    print("| threads of a long call | longest time from SIGINT to KeyboardInterrupt (5 trials) |")
    print("|---:|---:|")
    for threads in (1, args.threads):
        print(f"| {threads} | {interrupt_latency(threads) * 1e3:.0f} ms |")


if __name__ == "__main__":
    sys.exit(main())
