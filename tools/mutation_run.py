#!/usr/bin/env python3
"""Seeded bit flips in the built module, each mutant judged by probacc2 verify.

Flips one bit at a time in the code (.text) and the constants (.rodata) of a
built tirsolek.so, the positions drawn without repetition from a seeded
generator over every bit of both sections, and runs

    probacc2 --module MUTANT verify --references BUILD/verify

on each mutant in a child process with a time limit, in a temporary
directory, without address-space randomisation where setarch can turn it
off (so that a mutant whose fault depends on the addresses behaves the same
in every run). Each flip ends in one of three classes:

- caught: verify exits non-zero (a value outside its bound, a status or a
  result bit that differs from the release results, a module that does not
  load), or the child is killed by a signal, or it runs past the time limit;
- no change: verify passes, and the mutant gives the good module's status,
  result bits and flag bytes on every call of a fixed set: the plans of the
  exact reference table and of tools/compare_module_results.py's directed
  small grid, its seeded random, table-shaped and edge plans, and plans whose
  second sample is far larger than the first (host/refhost_bits, which
  compares every bit);
- escape: verify passes, but some call of that set gives another status, other
  bits or flags, or the mutant crashes or hangs on it.

A flip that verify passes and that changes only calls the good module
refuses (their status, flags or the value returned with the refusal, the
missing value or a partial sum, or a crash or hang on such a call, every
successful call unchanged) is counted apart and listed: verify's tables hold
successful calls only, so it cannot see such a change.

So is a flip whose first changed call (or the call it crashes or hangs on)
is the call of a row of the PROBACC2 reference table, there or at another
place of the set: verify evaluated that very call and matched its release
bits, so the fault depends on the state the call finds in the process
(registers and stack slots left by the caller or by earlier calls); no row
can catch it, and it is counted apart as context-dependent.

The module's functions that no entry point reaches take a share of the flips;
those flips end as no change, as they should.

Usage: tools/mutation_run.py [--build build] [--flips 250] [--seed 1]
                             [--jobs 2] [--timeout 10] [--plans 4000]
                             [--report FILE] [--keep DIR]

--keep DIR keeps every escape's mutant (escape-<n>.so) and the call set.
Prints one line per escape and the counts; writes them to --report too.
Exit status 0 when no flip escapes (the changes of refused calls apart), 1 when one does, 2 when the good build
fails (a missing file, verify or the call set failing on the good module).
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_module_results as calls  # noqa: E402  (the call sets and their bit format)

SECTIONS = (".text", ".rodata")

# Every child runs without address-space randomisation where setarch can
# turn it off: a mutant whose fault depends on the addresses the loader picks
# (a wild pointer, a read of a stale register) then fails or passes the same
# way in verify and in the call set, run after run.
FIXED_LAYOUT = []


def fix_layout():
    setarch = shutil.which("setarch")
    if setarch:
        prefix = [setarch, os.uname().machine, "-R"]
        try:
            if subprocess.run(prefix + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=30).returncode == 0:
                FIXED_LAYOUT[:] = prefix
        except (OSError, subprocess.SubprocessError):
            pass


def elf_sections(image):
    """{name: (file offset, size)} of an ELF64 little-endian image's sections."""
    if image[:4] != b"\x7fELF" or image[4] != 2 or image[5] != 1:
        raise ValueError("not a 64-bit little-endian ELF file")
    shoff = struct.unpack_from("<Q", image, 0x28)[0]
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", image, 0x3A)
    headers = []
    for i in range(shnum):
        name, kind, _flags, _addr, offset, size = struct.unpack_from("<IIQQQQ", image, shoff + i * shentsize)
        headers.append((name, kind, offset, size))
    strtab_offset = headers[shstrndx][2]
    out = {}
    for name, kind, offset, size in headers:
        end = image.index(b"\0", strtab_offset + name)
        out[image[strtab_offset + name:end].decode()] = (offset, size, kind)
    return out


def elf_symbols(image, sections):
    """[(file offset, size, name)] of the functions and objects in .symtab,
    with their addresses turned into file offsets through their sections."""
    if ".symtab" not in sections or ".strtab" not in sections:
        return []
    shoff = struct.unpack_from("<Q", image, 0x28)[0]
    shentsize, shnum, _ = struct.unpack_from("<HHH", image, 0x3A)
    addr_to_offset = []
    for i in range(shnum):
        _n, _k, _f, addr, offset, size = struct.unpack_from("<IIQQQQ", image, shoff + i * shentsize)
        if addr:
            addr_to_offset.append((addr, size, offset))
    sym_offset, sym_size, _ = sections[".symtab"]
    str_offset = sections[".strtab"][0]
    out = []
    for at in range(sym_offset, sym_offset + sym_size, 24):
        name, info, _other, _shndx, value, size = struct.unpack_from("<IBBHQQ", image, at)
        if (info & 0xF) not in (1, 2) or size == 0:  # STT_OBJECT, STT_FUNC
            continue
        for addr, length, offset in addr_to_offset:
            if addr <= value < addr + length:
                end = image.index(b"\0", str_offset + name)
                out.append((value - addr + offset, size, image[str_offset + name:end].decode()))
                break
    return out


def demangled(names):
    try:
        r = subprocess.run(["c++filt"], input="\n".join(names), stdout=subprocess.PIPE, text=True, timeout=30)
        lines = r.stdout.splitlines()
        if len(lines) == len(names):
            return dict(zip(names, lines))
    except (OSError, subprocess.SubprocessError):
        pass
    return {n: n for n in names}


def short_name(demangled_name):
    """A demangled name without its return type, template arguments and
    parameters: count_walk::refused_count_within."""
    out, depth = "", 0
    for ch in demangled_name:
        if ch in "<(":
            if ch == "(" and depth == 0:
                break
            depth += 1
        elif ch in ">)":
            depth -= 1
        elif depth == 0:
            out += ch
    return out.split(" ")[-1] or demangled_name


def long_second_sample_plans(rng, count):
    """Binomial plans whose second sample (2000 to 50000 items) is far larger
    than the first, with acceptance numbers from the first sample's range: the
    second stage's incomplete beta ratios then lie far in a tail."""
    rows = []
    for _ in range(count):
        n1 = int(10 ** rng.uniform(0.5, 2.7))
        n2 = int(10 ** rng.uniform(3.3, 4.7))
        c1 = rng.randint(0, 15)
        r1 = c1 + 2 + rng.randrange(15)
        c2 = c1 + 1 + rng.randrange(20)
        kind = rng.random()
        if kind < 0.5:
            p = rng.uniform(0.0, 0.6)
        elif kind < 0.8:
            p = rng.uniform(0.0, 4.0 * (c2 + 1) / n2)
        else:
            p = rng.uniform(0.0, 3.0 * (r1 + 1) / n1)
        rows.append([float(c1), float(r1), float(c2), float(n1), float(n2), min(p, 0.999)])
    return rows


def call_set(root, count, seed):
    """The argument lists every mutant that verify passes is run on, and how
    many of them, at the start, are the rows of the PROBACC2 reference table
    (which verify evaluates itself)."""
    directed = calls.directed_inputs(root)
    rows = [r for _, r in directed]
    table_rows = sum(1 for category, _ in directed if category == "reference")
    rows += [r for _, r in calls.inputs(count, seed, edges=True)]
    rows += long_second_sample_plans(random.Random(seed + 1), max(1, count // 4))
    return rows, table_rows


def run_bits(refhost_bits, module, input_path, timeout):
    """(outcome, lines): outcome "ok", "crashed (signal N)", "hung" or
    "exit N"; lines the output of host/refhost_bits."""
    try:
        r = subprocess.run(FIXED_LAYOUT + [refhost_bits, module, input_path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, timeout=timeout, cwd=os.path.dirname(module))
    except subprocess.TimeoutExpired:
        return "hung", []
    lines = r.stdout.decode(errors="replace").splitlines()
    if r.returncode < 0:
        return "crashed (signal %d)" % -r.returncode, lines
    if r.returncode != 0:
        return "exit %d" % r.returncode, lines
    return "ok", lines


def run_verify(tool, module, references, timeout):
    """"passed", or how verify did not pass: "failed (exit N)", "crashed
    (signal N)", "hung"."""
    try:
        r = subprocess.run(FIXED_LAYOUT + [tool, "--module", module, "verify", "--references", references],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                           timeout=timeout, cwd=os.path.dirname(module))
    except subprocess.TimeoutExpired:
        return "hung"
    if r.returncode == 0:
        return "passed"
    if r.returncode < 0:
        return "crashed (signal %d)" % -r.returncode
    return "failed (exit %d)" % r.returncode


def only_refused_calls_differ(good, got):
    """Whether every difference is in a call the good module refuses (any
    status but 0): the reference tables hold successful calls only, so
    verify cannot see these."""
    if len(good) != len(got):
        return False
    return all(g == b or g.split()[0] != "0" for g, b in zip(good, got))


def first_failing_call(refhost_bits, module, input_path, rows, timeout):
    """The index of the call a mutant crashes or hangs on (its output,
    line-buffered, ends before it), None when that cannot be told."""
    stdbuf = shutil.which("stdbuf")
    if not stdbuf:
        return None
    try:
        r = subprocess.run(FIXED_LAYOUT + [stdbuf, "-oL", refhost_bits, module, input_path], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=timeout)
        done = len(r.stdout.splitlines())
    except subprocess.TimeoutExpired as e:
        done = len((e.stdout or b"").splitlines())
    return done if done < len(rows) else None


def call_text(args):
    return "PROBACC2(" + ", ".join(repr(a) if a != int(a) or abs(a) > 2**53 else str(int(a)) for a in args) + ")"


def first_difference(good, bad):
    """The index of the first call whose outcome differs, None for none."""
    for i, (g, b) in enumerate(zip(good, bad)):
        if g != b:
            return i
    return None if len(good) == len(bad) else min(len(good), len(bad))


def describe_difference(rows, good, bad, i):
    if i is None or i >= len(bad) or i >= len(good):
        return "%d results against %d" % (len(bad), len(good))
    gs, gv = good[i].split()[:2]
    bs, bv = (bad[i].split() + ["?", "0"])[:2]
    return "%s: status %s value %r, mutant status %s value %r" % (
        call_text(rows[i]), gs, calls.from_bits(int(gv, 16)), bs, calls.from_bits(int(bv, 16)))


def describe_failure(rows, outcome, i):
    return "%s on %s" % (outcome, call_text(rows[i]) if i is not None else "a call of the set")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--flips", type=int, default=250)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=10.0, help="seconds for each child process")
    ap.add_argument("--plans", type=int, default=4000, help="seeded random calls in the call set")
    ap.add_argument("--report", help="file for the counts and the escapes")
    ap.add_argument("--keep", help="directory for the escapes' mutants and the call set")
    a = ap.parse_args()

    build = os.path.abspath(a.build)
    tool = os.path.join(build, "probacc2")
    module = os.path.join(build, "tirsolek.so")
    references = os.path.join(build, "verify")
    refhost_bits = os.path.join(build, "host", "refhost_bits")
    for path in (tool, module, references, refhost_bits):
        if not os.path.exists(path):
            sys.stderr.write("missing: %s (build the module, the tool and host/refhost_bits)\n" % path)
            return 2

    fix_layout()
    image = open(module, "rb").read()
    sections = elf_sections(image)
    spans = []  # (first bit, file offset, size in bytes, section)
    total = 0
    for name in SECTIONS:
        offset, size, _ = sections[name]
        spans.append((total, offset, size, name))
        total += 8 * size
    symbols = sorted(elf_symbols(image, sections))
    names = demangled(sorted({s[2] for s in symbols}))

    def where(byte):
        best = None
        for offset, size, name in symbols:
            if offset <= byte < offset + size:
                best = "%s+0x%x" % (short_name(names[name]), byte - offset)
        return best or "no symbol"

    flips = []
    for bit in random.Random(a.seed).sample(range(total), a.flips):
        first, offset, _, name = max(s for s in spans if s[0] <= bit)
        byte = offset + (bit - first) // 8
        flips.append((name, byte, (bit - first) % 8))

    work = tempfile.mkdtemp(prefix="tirsolek-mutants-")
    try:
        rows, table_rows = call_set(root, a.plans, a.seed)
        table_calls = set(tuple(r) for r in rows[:table_rows])
        input_path = os.path.join(work, "calls.txt")
        with open(input_path, "w") as f:
            f.write("# PROBACC2 argument lists as bit patterns\n")
            for r in rows:
                f.write(" ".join("%016x" % calls.bits(x) for x in r) + "\n")
        good_dir = os.path.join(work, "good")
        os.mkdir(good_dir)
        good_module = os.path.join(good_dir, "tirsolek.so")
        shutil.copyfile(module, good_module)
        start = time.monotonic()
        if run_verify(tool, good_module, references, a.timeout * 3) != "passed":
            sys.stderr.write("verify does not pass on the good module\n")
            return 2
        outcome, good = run_bits(refhost_bits, good_module, input_path, a.timeout * 3)
        if outcome != "ok" or len(good) != len(rows):
            sys.stderr.write("the good module does not run the call set: %s\n" % outcome)
            return 2
        bits_timeout = max(a.timeout, 5 * (time.monotonic() - start))
        # The calls the good module answers with status 0, on their own.
        ok_input_path = os.path.join(work, "successful_calls.txt")
        good_ok = []
        with open(ok_input_path, "w") as f:
            for r, g in zip(rows, good):
                if g.split()[0] == "0":
                    f.write(" ".join("%016x" % calls.bits(x) for x in r) + "\n")
                    good_ok.append(g)

        def judge(k):
            section, byte, bit = flips[k]
            d = os.path.join(work, "m%04d" % k)
            os.mkdir(d)
            path = os.path.join(d, "tirsolek.so")
            mutant = bytearray(image)
            mutant[byte] ^= 1 << bit
            with open(path, "wb") as f:
                f.write(mutant)
            label = "%s byte 0x%x bit %d (%s)" % (section, byte, bit, where(byte))
            verdict = run_verify(tool, path, references, a.timeout)
            if verdict != "passed":
                shutil.rmtree(d)
                return "caught", verdict, label, None
            outcome, got = run_bits(refhost_bits, path, input_path, bits_timeout)
            if outcome == "ok" and got == good:
                shutil.rmtree(d)
                return "no change", "", label, None
            if outcome == "ok":
                i = first_difference(good, got)
                why = describe_difference(rows, good, got, i)
                if only_refused_calls_differ(good, got):
                    return "refused only", why, label, path
            else:
                i = first_failing_call(refhost_bits, path, input_path, rows, bits_timeout)
                why = describe_failure(rows, outcome, i)
                # Does it crash or hang only on calls the good module refuses?
                ok_outcome, ok_got = run_bits(refhost_bits, path, ok_input_path, bits_timeout)
                if ok_outcome == "ok" and ok_got == good_ok:
                    return "refused only", why, label, path
            if i is not None and tuple(rows[i]) in table_calls:
                # verify evaluated this very call and matched its release
                # bits: the fault depends on the state the call finds.
                return "context", why, label, path
            return "escape", why, label, path

        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            results = list(pool.map(judge, range(len(flips))))

        counts = {"caught": 0, "no change": 0, "refused only": 0, "context": 0, "escape": 0}
        kinds = {}
        lines = []
        for n, (cls, why, label, path) in enumerate(results):
            counts[cls] += 1
            if cls == "caught":
                kind = why.split(" (")[0]
                kinds[kind] = kinds.get(kind, 0) + 1
            if cls in ("escape", "refused only", "context"):
                lines.append("%s %d: %s: %s" % (cls, n, label, why))
                if a.keep:
                    os.makedirs(a.keep, exist_ok=True)
                    shutil.copyfile(path, os.path.join(a.keep, "escape-%d.so" % n))
        if a.keep:
            os.makedirs(a.keep, exist_ok=True)
            shutil.copyfile(input_path, os.path.join(a.keep, "calls.txt"))
        per_section = {}
        for section, _, _ in flips:
            per_section[section] = per_section.get(section, 0) + 1
        lines.append("%d flips, seed %d (%s), %d calls in the set: %d caught (%s), %d no change, %d escapes" % (
            len(flips), a.seed, ", ".join("%d in %s" % (per_section.get(s, 0), s) for s in SECTIONS), len(rows),
            counts["caught"], ", ".join("%d %s" % (v, k) for k, v in sorted(kinds.items())),
            counts["no change"], counts["escape"]))
        lines.append("address-space randomisation: %s" % ("off (setarch -R)" if FIXED_LAYOUT else "on"))
        lines.append("%d changed only calls the good module refuses (status, value or flags, or a crash or hang on them)"
                     % counts["refused only"])
        lines.append("%d changed, in host/refhost_bits, a row of the reference table that verify evaluated right"
                     % counts["context"])
        text = "".join(line + "\n" for line in lines)
        sys.stdout.write(text)
        if a.report:
            with open(a.report, "w") as f:
                f.write(text)
        return 1 if counts["escape"] else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
