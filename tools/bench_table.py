#!/usr/bin/env python3
"""Runs the benchmarks against Boost.Math and Rmath once and writes the table.

For every case: our time per call, each peer's time per call, the fastest
peer and the ratio ours / fastest peer, and the largest relative error of
each implementation over the case's inputs against the committed
high-precision references (bench/data/reference.txt, from
tools/make_bench_reference.py). All times of a row come from the same run of
the same program; every benchmark is repeated and the fastest repetition
taken (--statistic median: the median), with the repetitions of all
benchmarks of a program interleaved in random order so that a slow phase of
the machine does not fall on one side only. On a shared machine other work
only ever adds time, so the fastest repetition is the steadiest figure. The values
whose errors are shown are the ones the programs computed in that run
(written through their --values_out flag before the timing starts).

A summary gives, per plan class of PROBACC2 (small, typical, large, the two
growth series; each model on its own), the range of ours / fastest peer and
whether the class meets its target: at most 1.0 everywhere, at most 0.5 for
typical and large plans. The Rmath columns appear when the programs were
built with Rmath (bench/CMakeLists.txt finds it).

Usage:
  python3 tools/bench_table.py [--build DIR] [--repetitions N]
                               [--min-time SECONDS] [--filter REGEX]
                               [--programs LIST] [--output FILE]
                               [--update-doc FILE]
                               [--before DIR [--rounds N]]
                               [--statistic min|median]

--build       the build directory holding bench/ (default: build)
--programs    a comma-separated subset of the programs (bench_kernels_vs_boost,
              bench_probacc2_vs_boost, bench_growth, and bench_mixed, whose
              mixed-plan batches get a table of their own: our default
              kernel path against our reference path; --before leaves it out)
--output      write the markdown there (default: standard output)
--update-doc  replace the part of FILE between the lines
              "<!-- bench-table:begin -->" and "<!-- bench-table:end -->"
              (with --before: "<!-- bench-before-after:begin -->" and
              "<!-- bench-before-after:end -->")
--before      another build directory (an earlier version of the code):
              instead of the peers, time only our implementation in both
              builds, the programs of the two run one after the other for
              --rounds rounds (default 3, the order swapped every round), and
              write ours now / ours before per case and per plan class, with
              the number of inputs whose values differ in any bit
Needs Python 3 with mpmath. Nothing here fails on a time: a benchmark is
information, not a test.
"""

import argparse
import json
import os
import platform
import re
import subprocess
import sys
import tempfile

from mpmath import mp, mpf

mp.dps = 40

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAMS = ["bench_kernels_vs_boost", "bench_probacc2_vs_boost", "bench_growth", "bench_mixed"]
# Times our two kernel paths against each other, not against the peers.
MIXED_PROGRAM = "bench_mixed"
# Implementation suffix -> how the table names the peer.
PEERS = {"std": "std::", "boost": "Boost", "boost_double": "Boost, double", "rmath": "Rmath",
         "rmath_pbinom": "Rmath pbinom"}
# Plan classes of the summary: (label, key prefix, target for ours / fastest).
CLASSES = [
    ("small, binomial", "probacc2/small/binomial/", 1.0),
    ("small, lot size", "probacc2/small/lot_size/", 1.0),
    ("typical, binomial", "probacc2/typical/binomial/", 0.5),
    ("typical, lot size", "probacc2/typical/lot_size/", 0.5),
    ("large, binomial", "probacc2/large/binomial/", 0.5),
    ("large, lot size", "probacc2/large/lot_size/", 0.5),
    ("growth in n1, binomial", "growth_n1/binomial/", 1.0),
    ("growth in n1, lot size", "growth_n1/lot_size/", 1.0),
    ("growth in the lot size", "growth_lot/lot_size/", 1.0),
]
BEGIN = "<!-- bench-table:begin -->"
END = "<!-- bench-table:end -->"
BEFORE_BEGIN = "<!-- bench-before-after:begin -->"
BEFORE_END = "<!-- bench-before-after:end -->"


def read_references(path):
    """{"<suite>/<case>": (function, [reference mpf, ...], [args tuple, ...])}"""
    refs = {}
    order = []
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split()
            suite, case, function, argc = fields[0], fields[1], fields[2], int(fields[3])
            args = tuple(float.fromhex(v) for v in fields[4:4 + argc])
            key = suite + "/" + case
            if key not in refs:
                refs[key] = (function, [], [])
                order.append(key)
            refs[key][1].append(mpf(fields[4 + argc]))
            refs[key][2].append(args)
    return refs, order


def read_values(path):
    """{"<benchmark>": {index: float}}"""
    values = {}
    with open(path) as f:
        for line in f:
            name, index, text = line.split()
            try:
                v = float.fromhex(text)
            except ValueError:
                v = float("nan")
            values.setdefault(name, {})[int(index)] = v
    return values


def run_program(path, repetitions, min_time, bench_filter, workdir):
    """Runs one program; its JSON report (every repetition) and its values."""
    name = os.path.basename(path)
    os.makedirs(workdir, exist_ok=True)
    json_out = os.path.join(workdir, name + ".json")
    values_out = os.path.join(workdir, name + ".values")
    cmd = [path,
           "--values_out=" + values_out,
           "--benchmark_out=" + json_out,
           "--benchmark_out_format=json",
           "--benchmark_repetitions=%d" % repetitions,
           "--benchmark_enable_random_interleaving=true",
           "--benchmark_min_time=%s" % min_time]
    if bench_filter:
        cmd.append("--benchmark_filter=" + bench_filter)
    print("running " + " ".join(cmd), file=sys.stderr)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    text = ""
    if os.path.exists(json_out):
        with open(json_out) as f:
            text = f.read()
    # No output, or an empty file: the filter matched nothing in this program.
    report = json.loads(text) if text.strip() else {"benchmarks": []}
    return report, read_values(values_out)


UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


STATISTIC = {"min": "fastest", "median": "median"}


def per_call_times(report, statistic):
    """{"<benchmark>": ns per call}: the fastest or the median of the
    benchmark's repetitions."""
    reps = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        per_iteration = b["cpu_time"] * UNIT_NS[b["time_unit"]]
        reps.setdefault(b["run_name"], []).append(per_iteration / b["inputs"])
    pick = min if statistic == "min" else median_of
    return {name: pick(ts) for name, ts in reps.items()}


def worst_error(references, values):
    """Largest relative error over the inputs (absolute where the reference
    is 0); None when a value is missing or not a number."""
    worst = mpf(0)
    for i, ref in enumerate(references):
        v = values.get(i)
        if v is None or v != v or v in (float("inf"), float("-inf")):
            return None
        e = abs(mpf(v) - ref)
        if ref != 0:
            e = e / abs(ref)
        worst = max(worst, e)
    return worst


def fmt_time(ns):
    if ns is None:
        return "-"
    if ns < 1e3:
        return "%.1f ns" % ns
    if ns < 1e6:
        return "%.2f us" % (ns / 1e3)
    return "%.2f ms" % (ns / 1e6)


def fmt_ratio(r):
    return "%.2f" % r if r >= 0.1 else "%.2g" % r


def fmt_error(e):
    if e is None:
        return "fails"
    if e == 0:
        return "0"
    return "%.1e" % float(e)


def machine_lines(contexts):
    lines = []
    cpu = platform.processor() or platform.machine()
    try:
        lscpu = subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout
        m = re.search(r"^Model name:\s*(.+)$", lscpu, re.M)
        if m:
            cpu = m.group(1).strip()
    except (OSError, subprocess.CalledProcessError):
        pass
    ctx = contexts[0] if contexts else {}
    lines.append("- CPU: %s, %s logical CPUs reported, %s MHz (Google Benchmark's reading)"
                 % (cpu, ctx.get("num_cpus", "?"), ctx.get("mhz_per_cpu", "?")))
    try:
        cxx = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        cxx = "?"
    boost = "?"
    try:
        with open("/usr/include/boost/version.hpp") as f:
            m = re.search(r'#define BOOST_LIB_VERSION "([^"]+)"', f.read())
            if m:
                boost = m.group(1).replace("_", ".")
    except OSError:
        pass
    rmath = "?"
    try:
        rmath = subprocess.run(["pkg-config", "--modversion", "libRmath"], capture_output=True, text=True,
                               check=True).stdout.strip() or "?"
    except (OSError, subprocess.CalledProcessError):
        pass
    lines.append("- Compiler: %s; Boost %s; Rmath %s; Google Benchmark library build type: %s"
                 % (cxx, boost, rmath, ctx.get("library_build_type", "?")))
    lines.append("- Run: %s, load average at start %s"
                 % (ctx.get("date", "?"), " ".join("%.2f" % v for v in ctx.get("load_avg", []))))
    return lines


def fastest_peer(key, times):
    """(peer suffix, ns per call) of the fastest peer timed for key, or None."""
    timed = [(times[key + "/" + peer], peer) for peer in PEERS if key + "/" + peer in times]
    if not timed:
        return None
    ns, peer = min(timed)
    return peer, ns


def table(title, keys, refs, times, values):
    keys = [k for k in keys if k + "/ours" in times]
    peers = [p for p in PEERS if any(k + "/" + p in times for k in keys)]
    if not keys or not peers:
        return []  # nothing of this section was run
    header = (["Case", "Ours"] + [PEERS[p] for p in peers] + ["Fastest peer", "Ours / fastest"]
              + ["Error: ours"] + ["Error: " + PEERS[p] for p in peers])
    rows = ["### " + title, "",
            "| " + " | ".join(header) + " |",
            "|---|" + "---:|" * (1 + len(peers)) + "---|---:|" + "---:|" * (1 + len(peers))]
    for key in keys:
        function, references, _ = refs[key]
        ours = key + "/ours"
        cells = [key.split("/", 1)[1], fmt_time(times[ours])]
        cells += [fmt_time(times.get(key + "/" + p)) for p in peers]
        best = fastest_peer(key, times)
        if best is None:
            cells += ["-", "-"]
        else:
            cells += [PEERS[best[0]], fmt_ratio(times[ours] / best[1])]
        cells.append(fmt_error(worst_error(references, values.get(ours, {}))))
        for p in peers:
            name = key + "/" + p
            cells.append(fmt_error(worst_error(references, values.get(name, {}))) if name in times else "-")
        rows.append("| " + " | ".join(cells) + " |")
    rows.append("")
    return rows


def mixed_table(times):
    """The mixed-plan batches of bench_mixed: lanes against reference."""
    mixes = []
    for name in times:
        if name.startswith("mixed/") and name.endswith("/lanes"):
            mixes.append(name[len("mixed/"):-len("/lanes")])
    mixes = [m for m in sorted(mixes) if "mixed/%s/reference" % m in times]
    if not mixes:
        return []
    rows = ["### Mixed batches: our kernel paths", "",
            "Every call a different plan (4096 plans per batch, bench/bench_mixed.cpp), so that no plan "
            "trains the branch predictors; ours on the default path (lanes) and on the reference path "
            "(one kernel call at a time).", "",
            "| Batch | Lanes | Reference | Lanes / reference |", "|---|---:|---:|---:|"]
    for m in mixes:
        lanes, ref = times["mixed/%s/lanes" % m], times["mixed/%s/reference" % m]
        rows.append("| %s | %s | %s | %s |" % (m, fmt_time(lanes), fmt_time(ref), fmt_ratio(lanes / ref)))
    rows.append("")
    return rows


def summary(order, times):
    """Per plan class: ours / fastest peer over its cases against the target."""
    rows = ["### Against the fastest peer, per plan class", "",
            "Targets: ours / fastest peer at most 1.0 in every class, at most 0.5 for typical and large "
            "plans. A class meets its target when its largest ratio does.", "",
            "| Class | Cases | Ours / fastest: smallest | median | largest | Fastest peers | Target | Met |",
            "|---|---:|---:|---:|---:|---|---:|---|"]
    for label, prefix, target in CLASSES:
        ratios, winners = [], []
        for key in order:
            if not key.startswith(prefix) or key + "/ours" not in times:
                continue
            best = fastest_peer(key, times)
            if best is None:
                continue
            ratios.append(times[key + "/ours"] / best[1])
            if PEERS[best[0]] not in winners:
                winners.append(PEERS[best[0]])
        if not ratios:
            continue
        ordered = sorted(ratios)
        mid = len(ordered) // 2
        median = ordered[mid] if len(ordered) % 2 else (ordered[mid - 1] + ordered[mid]) / 2
        rows.append("| %s | %d | %s | %s | %s | %s | %s | %s |"
                    % (label, len(ratios), fmt_ratio(ordered[0]), fmt_ratio(median), fmt_ratio(ordered[-1]),
                       ", ".join(winners), "%.1f" % target, "yes" if ordered[-1] <= target else "no"))
    if len(rows) == 6:
        return []
    rows.append("")
    return rows


def median_of(xs):
    xs = sorted(xs)
    mid = len(xs) // 2
    return xs[mid] if len(xs) % 2 else (xs[mid - 1] + xs[mid]) / 2


def same_bits(a, b):
    return a == b or (a != a and b != b)


def before_after(opts, order, workdir):
    """Ours of two builds, alternately: the markdown lines."""
    # Google Benchmark searches the filter anywhere in the name.
    ours_filter = "(%s)(.*/)?ours$" % opts.filter if opts.filter else "/ours$"
    runs = {"before": {}, "now": {}}
    values = {"before": {}, "now": {}}
    contexts = []
    for program in opts.programs.split(","):
        if program == MIXED_PROGRAM:
            continue  # no peers and no values to compare; an earlier build may not have it
        builds = [("before", opts.before), ("now", opts.build)]
        for which, build in builds:
            path = os.path.join(build, "bench", program)
            if not os.path.exists(path):
                sys.exit("%s not built (cmake --build %s --target %s)" % (path, build, program))
        for r in range(opts.rounds):
            for which, build in (builds if r % 2 == 0 else builds[::-1]):
                path = os.path.join(build, "bench", program)
                report, vals = run_program(path, opts.repetitions, opts.min_time, ours_filter,
                                           os.path.join(workdir, "%s-%d" % (which, r)))
                if "context" in report:
                    contexts.append(report["context"])
                for name, ns in per_call_times(report, opts.statistic).items():
                    runs[which].setdefault(name, []).append(ns)
                for name, vs in vals.items():
                    if name.endswith("/ours"):
                        values[which][name] = vs
    before = {k: median_of(v) for k, v in runs["before"].items()}
    now = {k: median_of(v) for k, v in runs["now"].items()}
    keys = [k for k in order if k + "/ours" in before and k + "/ours" in now]

    compared, differing = 0, []
    for k in keys:
        vb, vn = values["before"].get(k + "/ours", {}), values["now"].get(k + "/ours", {})
        for i in sorted(set(vb) | set(vn)):
            compared += 1
            if i not in vb or i not in vn or not same_bits(vb[i], vn[i]):
                differing.append("%s #%d" % (k, i))

    out = ["Ours now (`%s`) against ours before (`%s`): the programs of the two builds ran one after the "
           "other, %d rounds with the order swapped every round; each time is the median over the rounds of "
           "the %s of %d repetitions (each at least %s s), CPU time per call."
           % (opts.build, opts.before, opts.rounds, STATISTIC[opts.statistic], opts.repetitions,
              opts.min_time), ""]
    out += machine_lines(contexts) + [""]
    out.append("Values: %d inputs compared, %d with a different value in any bit%s." %
               (compared, len(differing), (": " + ", ".join(differing[:20]) + (" ..." if len(differing) > 20 else ""))
                if differing else ""))
    out.append("")
    out += ["| Class | Cases | Now / before: smallest | median | largest |", "|---|---:|---:|---:|---:|"]
    classes = [("kernels", "kernel/")] + [(label, prefix) for label, prefix, _ in CLASSES]
    for label, prefix in classes:
        ratios = [now[k + "/ours"] / before[k + "/ours"] for k in keys if k.startswith(prefix)]
        if ratios:
            out.append("| %s | %d | %s | %s | %s |" % (label, len(ratios), fmt_ratio(min(ratios)),
                                                       fmt_ratio(median_of(ratios)), fmt_ratio(max(ratios))))
    out += ["", "| Case | Before | Now | Now / before |", "|---|---:|---:|---:|"]
    for k in keys:
        b, n = before[k + "/ours"], now[k + "/ours"]
        out.append("| %s | %s | %s | %s |" % (k, fmt_time(b), fmt_time(n), fmt_ratio(n / b)))
    out.append("")
    return out


def write_out(opts, text, begin, end):
    if opts.update_doc:
        with open(opts.update_doc) as f:
            doc = f.read()
        b, e = doc.find(begin), doc.find(end)
        if b < 0 or e < b:
            sys.exit("%s has no %s ... %s block" % (opts.update_doc, begin, end))
        doc = doc[:b + len(begin)] + "\n" + text + "\n" + doc[e:]
        with open(opts.update_doc, "w") as f:
            f.write(doc)
    if opts.output:
        with open(opts.output, "w") as f:
            f.write(text + "\n")
    if not opts.update_doc and not opts.output:
        print(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--min-time", default="0.2")
    ap.add_argument("--filter", default="")
    ap.add_argument("--programs", default=",".join(PROGRAMS))
    ap.add_argument("--output", default="")
    ap.add_argument("--update-doc", default="")
    ap.add_argument("--before", default="")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--statistic", choices=sorted(STATISTIC), default="min")
    opts = ap.parse_args()

    refs, order = read_references(os.path.join(ROOT, "bench", "data", "reference.txt"))
    if opts.before:
        with tempfile.TemporaryDirectory() as workdir:
            text = "\n".join(before_after(opts, order, workdir))
        write_out(opts, text, BEFORE_BEGIN, BEFORE_END)
        return
    times, values, contexts = {}, {}, []
    with tempfile.TemporaryDirectory() as workdir:
        for program in opts.programs.split(","):
            path = os.path.join(opts.build, "bench", program)
            if not os.path.exists(path):
                sys.exit("%s not built (cmake --build %s --target %s)" % (path, opts.build, program))
            report, vals = run_program(path, opts.repetitions, opts.min_time, opts.filter, workdir)
            if "context" in report:
                contexts.append(report["context"])
            times.update(per_call_times(report, opts.statistic))
            values.update(vals)

    def suite_keys(suite, prefix=""):
        return [k for k in order if k.startswith(suite + "/" + prefix)]

    out = ["Times are the %s of %d repetitions (each at least %s s), CPU time per call; "
           "the error columns give the largest relative error over the case's inputs (absolute where "
           "the reference is 0)." % (STATISTIC[opts.statistic], opts.repetitions, opts.min_time), ""]
    out += machine_lines(contexts) + [""]
    out += summary(order, times)
    out += table("Kernels", suite_keys("kernel"), refs, times, values)
    for group in ("small", "typical", "large"):
        out += table("PROBACC2, %s plans" % group, suite_keys("probacc2", group + "/"), refs, times, values)
    out += table("Cost growth against n1 (n2 = n1)", suite_keys("growth_n1"), refs, times, values)
    out += table("Cost growth against the lot size, plan (5, 9, 12, 125, 125)", suite_keys("growth_lot"),
                 refs, times, values)
    out += mixed_table(times)
    write_out(opts, "\n".join(out), BEGIN, END)


if __name__ == "__main__":
    main()
