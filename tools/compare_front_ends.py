#!/usr/bin/env python3
"""The test across the front ends: the same requests through the tool, the
page's core and the Python package give the same records.

A seeded set of requests of the commands the answers layer composes
(evaluate, oc, assess, design, compare, report, table, scheme; switch
among the fixtures), and a table of fixtures (fractional plan numbers, a
lot's fractional D, text, missing and NaN inputs, option values outside
their ranges, the AQL as a fraction and in percent), go

  - through the tool (`probacc2 <command> <words>`): its standard output,
    standard error and exit code;
  - through the page's core under node (web/tools/records.mjs): the record,
    what the tool would print for the request's form (text, CSV or JSON),
    the exit code, or the refusal with its message and field;
  - through the Python package's extension (_tirsolek.answer), in two
    forms: every field as the text the tool gets, and the plan's numbers,
    p, D and N as Python numbers; its record must be the page's member for
    member, every number the same double, and its refusals the page's
    (the message too, for the text form), with the same exit code;
  - through the package's own objects (probacc2, DoublePlan.oc,
    .risk_points, .aoql, .assess): their values must be the record's
    members, every number by its bits.

A report's record header names the front end that made it (its date, the
tool or the page, the module); the report's other facts must be equal.

The tool and the page must agree byte for byte: the same output, the same
message, the same exit code. The wasm core's logarithm and cube root are
emscripten's (musl's); with --emscripten-libm the tool and the package run
with those preloaded, so that every number is the same double (without it
the C runtimes' logarithms differ in the last bits, and the comparison of
numbers allows the bound of tools/compare_module_results.py --against wasm).

The package's objects take Python numbers (float, None for the missing
value, NaN), not text; a request they cannot take is left out of that leg
and counted, each reason by name.

  python3 tools/compare_front_ends.py --tool build/probacc2 --web-build build/web \\
      --python-build build [--emscripten-libm LIB] [--count 300] [--seed 26]
"""
from __future__ import annotations

import argparse
import concurrent.futures
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
from typing import Any, Dict, List, Optional

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# The bound of numbers that may differ where the C runtimes' logarithms do
# (no --emscripten-libm): as tools/compare_module_results.py --against wasm.
WASM_RELATIVE_BOUND = 5e-12

PLAN = ["c1", "r1", "c2", "n1", "n2"]
# The commands whose records the package's extension gives; the others it
# refuses as "no command '...'", and they are counted as left out.
PYTHON_RECORDS = ("evaluate", "oc", "assess", "compare", "design", "table", "scheme", "report")


def request(command: str, fields: Dict[str, str], flags: Optional[List[str]] = None, note: str = "",
            rows: Optional[str] = None) -> Dict[str, Any]:
    """A request; rows is the text of the file switch reads (the tool gets
    it as a file, the page as the field rows)."""
    r = {"command": command, "fields": dict(fields), "flags": list(flags or []), "note": note}
    if rows is not None:
        r["texts"] = {"rows": rows}
    return r


def positional_names(r: Dict[str, Any]) -> List[str]:
    f = r["fields"]
    if r["command"] == "evaluate":
        return PLAN + (["D", "N"] if "D" in f or "N" in f else ["p"])
    if r["command"] == "compare":
        return sorted((n for n in f if n.startswith("plan")), key=lambda n: int(n[4:]))
    if r["command"] == "report" and "plan" in f:
        return ["plan"]
    if r["command"] in ("design", "table", "scheme", "switch"):
        return []
    return PLAN


def tool_words(r: Dict[str, Any]) -> List[str]:
    names = positional_names(r)
    words = [r["command"]] + [r["fields"][n] for n in names if n in r["fields"]]
    for name, value in r["fields"].items():
        if name not in names:
            words += ["--" + name.replace("_", "-"), value]
    return words + ["--" + f.replace("_", "-") for f in r["flags"]]


# ---- The requests ------------------------------------------------------------

PLAN_A = {"c1": "1", "r1": "4", "c2": "4", "n1": "50", "n2": "100"}
FIXTURES = [
    # Fractional plan numbers: the record carries the whole parts the module used.
    request("oc", {**PLAN_A, "c1": "1.5", "points": "3"}, ["json"], "c1 = 1.5"),
    request("oc", {**PLAN_A, "c2": "4.99", "n2": "100.7", "points": "4"}, ["json"], "c2 and n2 fractional"),
    request("oc", {**PLAN_A, "c1": "1.5", "points": "3"}, [], "c1 = 1.5, text"),
    request("assess", {**PLAN_A, "c1": "1.5", "aql": "0.01", "ltpd": "0.08"}, ["json"], "c1 = 1.5 assessed"),
    request("evaluate", {**PLAN_A, "c1": "1.5", "p": "0.02"}, [], "c1 = 1.5 evaluated"),
    # The lot model's D: its whole part.
    request("evaluate", {**PLAN_A, "D": "20.5", "N": "1000"}, [], "D = 20.5"),
    request("oc", {**PLAN_A, "lot": "1000", "max": "20", "points": "3"}, ["json"], "a lot of 1000"),
    request("oc", {**PLAN_A, "lot": "1000.5"}, ["json"], "a fractional lot size"),
    # Text, missing and NaN inputs.
    request("evaluate", {**PLAN_A, "n1": "abc", "p": "0.02"}, [], "text for n1"),
    request("evaluate", {**PLAN_A, "p": "."}, [], "a missing p"),
    request("evaluate", {**PLAN_A, "c1": ".", "p": "0.02"}, [], "a missing c1"),
    request("evaluate", {**PLAN_A, "p": "nan"}, [], "p NaN"),
    request("evaluate", {**PLAN_A, "n2": "NaN", "p": "0.02"}, [], "n2 NaN"),
    request("evaluate", {**PLAN_A, "p": "inf"}, [], "p infinite"),
    request("evaluate", {**PLAN_A, "p": "0x1p-4"}, [], "hexadecimal p"),
    request("oc", {**PLAN_A, "n1": "."}, ["json"], "a missing n1 in oc"),
    request("assess", {**PLAN_A, "aql": ".", "ltpd": "0.08"}, ["json"], "a missing AQL"),
    # Option values outside their ranges, in every form.
    *[request("oc", {**PLAN_A, "points": v}, ["json"], f"points {v}")
      for v in ["0", "-1", "1", "100001", "2.5", ".", "nan", "0x10", "abc", "1e1"]],
    *[request("oc", {**PLAN_A, "digits": v}, [], f"digits {v}") for v in ["0", "18", "1", "17"]],
    request("oc", {**PLAN_A, "lot": "1", "points": "3"}, ["json"], "a lot of 1"),
    request("oc", {**PLAN_A, "lot": "100"}, ["json"], "a lot smaller than n1 + n2"),
    request("oc", {**PLAN_A, "lot": "1000", "rectify": "1000"}, ["json"], "lot and rectify"),
    request("oc", {**PLAN_A, "second_sample": "remaining"}, ["json"], "remaining without a lot"),
    request("oc", {**PLAN_A, "max": "0"}, ["json"], "max 0"),
    request("oc", {**PLAN_A, "lot": "1000", "max": "1001"}, ["json"], "max above N"),
    request("oc", {**PLAN_A, "points": "3"}, ["json", "csv"], "csv and json"),
    request("assess", {**PLAN_A, "aql": "0.01", "ltpd": "0.08", "alpha": "1.5"}, ["json"], "alpha 1.5"),
    request("assess", {**PLAN_A, "aql": "0.01", "ltpd": "0.08", "beta": "0"}, ["json"], "beta 0"),
    request("assess", {**PLAN_A, "aql": "0.08", "ltpd": "0.01"}, ["json"], "AQL above the LTPD"),
    request("assess", {**PLAN_A, "aql": "0.01"}, ["json"], "no LTPD"),
    # The AQL's unit: a fraction, or a percent with its sign; nothing else.
    *[request("assess", {**PLAN_A, "aql": v, "ltpd": "0.08"}, ["json"], f"AQL {v}")
      for v in ["0.01", "1%", "1.0%", "0.5%", "1e-2", "0x1", "1", "100%", "0%", "1 %"]],
    request("assess", {**PLAN_A, "aql": "1%", "ltpd": "8%", "lot": "1000"}, [], "both in percent, text"),
    request("oc", {**PLAN_A, "points": "4"}, ["json", "reject"], "the P(reject) column"),
    # Report's plan forms: five numbers, or one word; never a single plan.
    request("report", {**PLAN_A, "html": "a.html", "points": "3"}, ["json"], "report of five numbers"),
    request("report", {"plan": "1,4,4,50,100", "html": "b.html", "points": "3"}, ["json"], "report of one word"),
    request("report", {"plan": "1.5,4,4,50,100", "html": "c.html", "points": "3"}, ["json"], "report, c1 = 1.5"),
    request("report", {"plan": "80,2", "html": "d.html"}, ["json"], "report of a single plan"),
    request("report", {"plan": "1,4,4,50", "html": "e.html"}, ["json"], "report of four numbers"),
    request("report", {**PLAN_A, "html": "f.html", "lot": "5000", "aql": "1%", "ltpd": "0.08", "points": "3"}, ["json"],
            "report assessed in a lot"),
    request("report", {**PLAN_A, "html": "g.html", "rectify": "100"}, ["json"], "report, a lot smaller than n1 + n2"),
    request("compare", {"plan1": "1,4,4,50,100", "plan2": "80,2", "points": "3"}, ["json"], "compare double and single"),
    request("compare", {"plan1": "1.5,4,4,50,100", "plan2": "1,4,4,50,100", "points": "3"}, ["json"], "compare, c1 = 1.5"),
    request("compare", {"plan1": "1,4,4,50,100", "plan2": "80,2.5", "points": "3", "lot": "2000"}, ["json", "asn"],
            "compare in a lot"),
    request("compare", {"plan1": "1,4,4,50,100", "plan2": "80,81"}, ["json"], "compare, c above n"),
    request("compare", {"plan1": "1,4,4,50"}, ["json"], "compare, four numbers"),
    request("compare", {"plan1": "1,4,4,50,100", "points": "3"}, [], "compare, text"),
    # Designs: found, out of calls after a plan (not proven least), out of
    # calls before one, and refused options.
    request("design", {"aql": "0.01", "ltpd": "0.05"}, ["json"], "design"),
    request("design", {"aql": "1%", "ltpd": "5%", "lot": "5000"}, ["json"], "design in a lot, in percent"),
    request("design", {"aql": "0.01", "ltpd": "0.05", "n2": "free", "r1": "free", "max_calls": "2000"}, ["json"],
            "design out of calls, a plan found"),
    request("design", {"aql": "0.001", "ltpd": "0.005", "max_calls": "30"}, ["json"], "design out of calls, no plan"),
    request("design", {"aql": "0.01", "ltpd": "0.05", "max_calls": "0"}, ["json"], "design, max_calls 0"),
    request("design", {"aql": "0.01", "ltpd": "0.05", "max_calls": "1e13"}, ["json"], "design, max_calls 1e13"),
    request("design", {"aql": "0.01", "ltpd": "0.05", "max_c": "0"}, ["json"], "design, max_c 0"),
    request("design", {"aql": "0.01", "ltpd": "0.05", "n2": "triple"}, ["json"], "design, n2 triple"),
    request("design", {"aql": "0.01", "ltpd": "0.05", "minimise": "asn"}, ["json"], "design, minimise asn"),
    request("design", {"aql": "0.01", "ltpd": "0.05", "minimise": "asn-max", "n2": "double"}, ["json"],
            "design, least largest ASN"),
    # The standard's tables: the AQL a column in percent, with or without
    # its sign; no other base, no level by number.
    *[request("table", {"lot_size": "1000", "aql": v}, ["json"], f"table, AQL {v}")
      for v in ["1.0", "1", "1%", "1.0%", "0.65", "0.01", "0x1", "1e0", "1000", "7"]],
    *[request("table", {"lot_size": "1000", "aql": "1.0", "level": v}, ["json"], f"table, level {v}")
      for v in ["I", "II", "III", "S-1", "1", "ii", ""]],
    *[request("table", {"lot_size": v, "aql": "1.0"}, ["json"], f"table, lot size {v}")
      for v in ["1", "2", "1.5", "500000", "1e6", "0x10", "."]],
    *[request("table", {"lot_size": "5000", "aql": "2.5", "inspection": v}, ["json"], f"table, {v} inspection")
      for v in ["normal", "tightened", "reduced", "lax"]],
    request("table", {"lot_size": "1200", "aql": "1.0", "level": "II"}, [], "table, text"),
    # The switching scheme of a cell, by edition.
    request("scheme", {"lot_size": "1000", "aql": "1.0", "points": "5"}, ["json"], "scheme"),
    request("scheme", {"lot_size": "1000", "aql": "1%", "points": "5", "edition": "z1.4"}, ["json", "reduced"],
            "scheme with reduced inspection"),
    request("scheme", {"lot_size": "5000", "aql": "2.5", "points": "4", "edition": "iso1999"}, ["csv"], "scheme, csv"),
    request("scheme", {"lot_size": "1000", "aql": "1.0", "points": "4"}, [], "scheme, text"),
    request("scheme", {"lot_size": "1000", "aql": "1.0", "edition": "1989"}, ["json"], "scheme, an unknown edition"),
    request("scheme", {"lot_size": "1000", "aql": "7"}, ["json"], "scheme, no such column"),
    request("scheme", {"lot_size": "1000", "aql": "1.0", "points": "1"}, ["json"], "scheme, one point"),
    # The switching rules over lots given by their results or counts.
    request("switch", {}, ["json"], "switch, results", rows="id,result\nL1,accepted\nL2,rejected\nL3,rejected\n"),
    request("switch", {"edition": "105e", "start": "tightened"}, ["json"], "switch from tightened, 105E",
            rows="".join(f"L{i},{'rejected' if i % 2 else 'accepted'}\n" for i in range(1, 16))),
    request("switch", {"standard": "1000:II:1.0"}, ["json"], "switch, counts",
            rows="L1,1,2\nL2,0\n# a comment\n\nL3,3\nL4,4\n"),
    request("switch", {}, ["json"], "switch, counts without a plan", rows="L1,1,2\n"),
    request("switch", {"standard": "1000:II:1.0", "limit_number": "5", "edition": "z1.4"}, ["json",
            "authority_approves"], "switch to reduced",
            rows="".join(f"L{i},0\n" for i in range(1, 13))),
    request("switch", {"edition": "iso1999", "standard": "1000:II:1.0"}, [], "switch, text, ISO 1999",
            rows="".join(f"L{i},0\n" for i in range(1, 13))),
    request("switch", {"edition": "1989"}, ["json"], "switch, an unknown edition", rows="L1,accepted\n"),
    request("switch", {"start": "lax"}, ["json"], "switch, an unknown start", rows="L1,accepted\n"),
    request("switch", {}, ["json"], "switch, a bad result", rows="L1,maybe\n"),
    request("switch", {"limit_number": "-1"}, ["json"], "switch, limit number -1", rows="L1,accepted\n"),
    request("switch", {}, ["json"], "switch, no lots", rows=""),
    request("switch", {}, ["json"], "switch, ids with a backslash, CRLF lines", rows="L\\1,accepted\r\nL\\2,rejected\r\n"),
    request("switch", {}, ["json"], "switch, a long comment line", rows="#" + "x" * 70000 + "\nL1,accepted\n"),
]


def number_text(rng: random.Random, value: float, whole: bool) -> str:
    """A number as a user types it: mostly plain, sometimes fractional or
    scientific, rarely something the reader refuses."""
    u = rng.random()
    if whole and u < 0.08:
        return repr(value + rng.choice([0.5, 0.25, 0.9]))
    if whole and u < 0.1 and value >= 10:
        return f"{value / 10:g}e1"
    if u < 0.12:
        return rng.choice([".", "nan", "abc", "-1", "inf", "1e309", "0x10", ""])
    return f"{int(value)}" if whole else repr(value)


def random_plan(rng: random.Random, fields: Dict[str, str]) -> List[int]:
    c1 = rng.randint(0, 4)
    r1 = c1 + rng.randint(2, 5)
    c2 = rng.randint(max(c1 + 1, r1 - 1), r1 + 3)
    n1 = rng.randint(5, 150)
    n2 = rng.randint(5, 300)
    plan = [c1, r1, c2, n1, n2]
    for name, v in zip(PLAN, plan):
        fields[name] = number_text(rng, v, True) if rng.random() < 0.3 else str(v)
    return plan


def option_value(rng: random.Random, good: str, bad: List[str]) -> str:
    return rng.choice(bad) if rng.random() < 0.08 else good


def random_model(rng: random.Random, plan: List[int], fields: Dict[str, str]) -> Optional[int]:
    u = rng.random()
    if u < 0.3:
        N = rng.randint(plan[3] + plan[4] - 10, 5000)
        fields["lot"] = option_value(rng, str(N), ["1", "0", "2.5", "2147483648", "."])
        if rng.random() < 0.3:
            fields["second_sample"] = option_value(rng, rng.choice(["whole", "remaining"]), ["half"])
        return N
    if u < 0.5:
        fields["rectify"] = option_value(rng, str(rng.randint(plan[3] + plan[4] - 10, 5000)), ["1", "-5"])
    return None


KINDS = ["evaluate", "oc", "assess", "compare", "report", "design", "table", "scheme"]
# The standard's columns (percent) and lot sizes the seeded cells take.
AQL_COLUMNS = ["0.065", "0.1", "0.15", "0.25", "0.4", "0.65", "1.0", "1.5", "2.5", "4.0", "6.5", "10"]


def plan_word(rng: random.Random) -> str:
    if rng.random() < 0.3:
        n = rng.randint(5, 300)
        return f"{n},{rng.randint(0, 6)}"
    fields: Dict[str, str] = {}
    random_plan(rng, fields)
    return ",".join(fields[n] for n in PLAN)


def random_requests(rng: random.Random, count: int) -> List[Dict[str, Any]]:
    out = []
    for k in range(count):
        command = KINDS[k % len(KINDS)]
        fields: Dict[str, str] = {}
        flags: List[str] = []
        plan = random_plan(rng, fields)
        if command == "evaluate":
            if rng.random() < 0.4:
                N = rng.randint(plan[3] + plan[4] - 5, 3000)
                D = rng.randint(0, N)
                fields["D"] = number_text(rng, D, True)
                fields["N"] = number_text(rng, N, True) if rng.random() < 0.2 else str(N)
            else:
                fields["p"] = number_text(rng, rng.uniform(0, 0.25), False)
            if rng.random() < 0.1:
                fields["digits"] = option_value(rng, str(rng.randint(1, 17)), ["0", "18"])
        elif command == "oc":
            N = random_model(rng, plan, fields)
            fields["points"] = option_value(rng, str(rng.randint(2, 25)), ["0", "1", "-1", "100001", "2.5", "."])
            if rng.random() < 0.2:
                fields["max"] = str(rng.randint(1, N)) if N else repr(round(rng.uniform(0.01, 0.5), 4))
            if rng.random() < 0.15:
                fields["digits"] = option_value(rng, str(rng.randint(1, 17)), ["0", "18"])
            u = rng.random()
            flags = ["json"] if u < 0.6 else ["csv"] if u < 0.75 else [] if u < 0.97 else ["json", "csv"]
        elif command == "compare":
            for name in PLAN:
                del fields[name]
            for i in range(rng.randint(1, 3)):
                fields[f"plan{i + 1}"] = plan_word(rng)
            random_model(rng, [0, 0, 0, 150, 150], fields)
            fields["points"] = option_value(rng, str(rng.randint(2, 12)), ["1", "0x4"])
            flags = (["json"] if rng.random() < 0.8 else []) + (["asn"] if rng.random() < 0.3 else [])
        elif command == "design":
            fields = {}
            aql = round(rng.uniform(0.002, 0.03), 4)
            fields["aql"] = f"{aql * 100:g}%" if rng.random() < 0.3 else repr(aql)
            fields["ltpd"] = repr(round(aql * rng.uniform(3, 8), 4))
            for name, words in [("n2", ["equal", "double", "free"]), ("r1", ["c2+1", "free"]),
                                ("minimise", ["asn-aql", "asn-ltpd", "asn-max"])]:
                if rng.random() < 0.3:
                    fields[name] = option_value(rng, rng.choice(words), ["half"])
            if rng.random() < 0.2:
                fields["lot"] = str(rng.randint(500, 20000))
            # A bounded budget: some searches run out of it.
            fields["max_calls"] = option_value(rng, str(rng.choice([300, 3000, 20000])), ["0", "1.5"])
            flags = ["json"]  # its text names the search's time, which differs from run to run
        elif command in ("table", "scheme"):
            fields = {"lot_size": option_value(rng, str(rng.randint(2, 600000)), ["1", "0x10"]),
                      "aql": option_value(rng, rng.choice(AQL_COLUMNS) + ("%" if rng.random() < 0.3 else ""),
                                          ["7", "0.01"])}
            if rng.random() < 0.5:
                fields["level"] = option_value(rng, rng.choice(["I", "II", "III", "S-1", "S-2", "S-3", "S-4"]), ["1"])
            if command == "table":
                if rng.random() < 0.5:
                    fields["inspection"] = rng.choice(["normal", "tightened", "reduced"])
                flags = ["json"] if rng.random() < 0.8 else []
            else:
                fields["points"] = str(rng.randint(2, 8))
                if rng.random() < 0.4:
                    fields["edition"] = rng.choice(["105e", "z1.4", "iso1999"])
                flags = ["json"] + (["reduced"] if rng.random() < 0.3 else [])
        elif command == "report":
            if rng.random() < 0.4:
                fields = {"plan": ",".join(fields[n] for n in PLAN)}
            fields["html"] = f"r{k}.html"
            random_model(rng, plan, fields)
            fields["points"] = str(rng.randint(2, 12))
            if rng.random() < 0.4:
                aql = round(rng.uniform(0.001, 0.04), 4)
                fields["aql"] = repr(aql)
                fields["ltpd"] = repr(round(aql * rng.uniform(2, 8), 4))
            flags = ["json"]
        else:
            random_model(rng, plan, fields)
            aql = round(rng.uniform(0.001, 0.04), 4)
            fields["aql"] = option_value(rng, f"{aql * 100:g}%" if rng.random() < 0.3 else repr(aql), ["0x1", "1.5", "0"])
            fields["ltpd"] = repr(round(aql * rng.uniform(2, 8), 4))
            if rng.random() < 0.3:
                fields["alpha"] = option_value(rng, repr(round(rng.uniform(0.01, 0.2), 3)), ["1.5", "0"])
            if rng.random() < 0.3:
                fields["beta"] = option_value(rng, repr(round(rng.uniform(0.01, 0.2), 3)), ["1.5"])
            if rng.random() < 0.1:
                fields["digits"] = option_value(rng, str(rng.randint(1, 17)), ["0", "18"])
            if rng.random() < 0.6:
                flags = ["json"]
        # Empty text is what a blank field gives the page; the tool takes
        # the word as it is.
        out.append(request(command, fields, flags, f"seeded {k}"))
    return out


# ---- The tool and the page -------------------------------------------------------


def run_tool(tool: str, r: Dict[str, Any], env: Dict[str, str], work: str) -> Dict[str, Any]:
    words = tool_words(r)
    if "texts" in r:
        # The lots of switch, as the file it reads.
        fd, path = tempfile.mkstemp(suffix=".csv", dir=work)
        with os.fdopen(fd, "w", encoding="utf-8", newline="") as f:
            f.write(r["texts"]["rows"])
        words = words[:1] + [os.path.basename(path)] + words[1:]
    p = subprocess.run([tool] + words, capture_output=True, text=True, env=env, cwd=work, timeout=120)
    return {"stdout": p.stdout, "stderr": p.stderr, "code": p.returncode}


def run_page(node: str, web_build: str, requests: List[Dict[str, Any]], work: str) -> List[Dict[str, Any]]:
    path = os.path.join(work, "requests.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(requests, f)
    p = subprocess.run([node, os.path.join(ROOT, "web", "tools", "records.mjs"), path,
                        os.path.join(web_build, "tirsolek_core.js")], capture_output=True, text=True, timeout=600)
    if p.returncode != 0:
        sys.exit(f"the page's core failed: {p.stderr}")
    return json.loads(p.stdout)


def compare_tool_page(r: Dict[str, Any], tool: Dict[str, Any], page: Dict[str, Any]) -> List[str]:
    where = f"{r['note']}: probacc2 {' '.join(tool_words(r))}"
    faults = []
    if page["ok"]:
        if tool["code"] != page["exit_code"]:
            faults.append(f"{where}: the tool exits {tool['code']} ({tool['stderr'].strip()}), the page {page['exit_code']}")
        elif r["command"] == "report":
            # The record header names the front end (its date, the tool or
            # the page, the module); every other member is the same.
            def facts(text: str) -> Any:
                d = json.loads(text)
                d.pop("record", None)
                return d
            if facts(tool["stdout"]) != facts(page["output"]):
                faults.append(f"{where}: the report's facts differ\n  tool: {tool['stdout'][:400]!r}\n"
                              f"  page: {page['output'][:400]!r}")
        elif tool["stdout"] != page["output"]:
            faults.append(f"{where}: the outputs differ\n  tool: {tool['stdout'][:400]!r}\n  page: {page['output'][:400]!r}")
        elif tool["stderr"]:
            faults.append(f"{where}: the tool says {tool['stderr'].strip()!r}")
        return faults
    lines = tool["stderr"].splitlines()
    said = lines[0] if lines else ""
    if tool["code"] != page["exit_code"] or said != "probacc2: " + page["message"]:
        faults.append(f"{where}: the tool exits {tool['code']} saying {said!r}; the page refuses with exit code "
                      f"{page['exit_code']}: {page['message']!r} (field {page['field']!r})")
    elif (len(lines) > 1) != page["help"]:
        faults.append(f"{where}: the tool {'points' if len(lines) > 1 else 'does not point'} to its help, the page not")
    elif tool["stdout"]:
        faults.append(f"{where}: a refused request printed {tool['stdout'][:200]!r}")
    return faults


# ---- The Python package -----------------------------------------------------------

def python_number(text: str) -> Any:
    """The value a Python user passes for the text, or a str where Python's
    own form has no such number."""
    if text == ".":
        return None
    try:
        value = float(text)
    except ValueError:
        return text
    # Python reads forms the tool refuses ("1_0", " 1"), and a number beyond
    # a double's range as infinite where the tool refuses it.
    if text.strip() != text or "_" in text or (math.isinf(value) and "inf" not in text.lower()):
        return text
    return value


def python_leg_inputs(r: Dict[str, Any], page: Dict[str, Any]) -> Optional[str]:
    """Why the package's leg leaves the request out, or None to compare it."""
    f = r["fields"]
    if "texts" in r:
        return "switch (its lots are a file's text, which the package takes in its own form)"
    if r["command"] not in ("evaluate", "oc", "assess"):
        return f"{r['command']} (compared by its records above, where the extension has the command)"
    if any(isinstance(python_number(f[n]), str) for n in positional_names(r) if n in f):
        return "text that is not a Python number (the package takes numbers)"
    if r["command"] != "evaluate":
        if not page["ok"]:
            return "a refused request (the objects take other arguments; the records' refusals are compared above)"
        if "reject" in r["flags"]:
            return "the P(reject) column (the package has none yet)"
        if "json" not in r["flags"] or "digits" in f:
            return "a record of fewer digits than the package's values (not --json, or --digits)"
        if r["command"] == "assess" and any(isinstance(python_number(f[n]), str) or python_number(f[n]) is None
                                            for n in ("aql", "ltpd", "alpha", "beta") if n in f):
            return "an AQL or LTPD in percent (the package takes a fraction)"
    elif "digits" in f:
        return "--digits (the package gives every bit)"
    return None


def python_leg(path: str) -> None:
    """Run in the package's interpreter: answers each request of the file
    with the package's values, as JSON with every double by its bits."""
    import numpy as np  # noqa: F401  (the package needs it)
    import tirsolek

    def bits(v: Any) -> Any:
        if isinstance(v, bool) or v is None or isinstance(v, str):
            return v
        if isinstance(v, dict):
            return {k: bits(x) for k, x in v.items()}
        if isinstance(v, (list, tuple)):
            return [bits(x) for x in v]
        return "bits:" + struct.pack("<d", float(v)).hex()

    def model_of(f: Dict[str, str]) -> Any:
        if "lot" in f:
            return tirsolek.Model.lot(float(f["lot"]), f.get("second_sample", "whole"))
        if "rectify" in f:
            return tirsolek.Model.binomial(rectify=float(f["rectify"]))
        return tirsolek.BINOMIAL

    with open(path, encoding="utf-8") as fh:
        work = json.load(fh)
    if "records" in work:
        # The layer's record through the extension, in two forms of the
        # same request: every field as the text the tool gets, and the
        # plan's numbers (and p, D, N) as Python numbers.
        from tirsolek import _tirsolek
        session = tirsolek.module()._session
        answers = []
        for r in work["records"]:
            f = r["fields"]
            forms = {"text": dict(f)}
            numbers = {n: python_number(f[n]) for n in positional_names(r) if n in f}
            if r["command"] != "compare" and any(not isinstance(v, str) for v in numbers.values()):
                forms["numbers"] = dict(f, **numbers)
            got = {}
            for form, fields in forms.items():
                for flag in r["flags"]:
                    fields[flag] = True
                record, refusal = _tirsolek.answer(session, r["command"], fields)
                got[form] = {"record": bits(record), "refusal": refusal}
            answers.append(got)
        json.dump(answers, sys.stdout)
        return
    out = []
    for item in work:
        r, record = item["request"], item["record"]
        f = r["fields"]
        try:
            if r["command"] == "evaluate":
                args = [python_number(f[n]) for n in positional_names(r)]
                if "D" in f:
                    value = tirsolek.probacc2(*args[:5], D=args[5], N=args[6], errors="raise")
                else:
                    value = tirsolek.probacc2(*args, errors="raise")
                out.append({"ok": True, "values": {"pa": bits(value)}})
                continue
            plan = tirsolek.DoublePlan(*[float(f[n]) for n in PLAN])
            model = model_of(f)
            if r["command"] == "oc":
                q = record["quality"]
                xs = [row[q] for row in record["curve"]]
                oc = plan.oc(np.array(xs, dtype=float), model=model)
                rows = [{name: float(oc[name][i]) for name in oc.keys()} for i in range(len(xs))]
                points = plan.risk_points(model=model)
                out.append({"ok": True, "values": {"curve": bits(rows), "risk_points": bits(points),
                                                    "aoql": bits(plan.aoql(model))}})
            else:
                kwargs = {k: float(f[k]) for k in ("alpha", "beta") if k in f}
                a = plan.assess(float(f["aql"]), float(f["ltpd"]), model=model, **kwargs)
                out.append({"ok": True, "values": bits({k: a[k] for k in ("aql", "ltpd", "met", "aoql")})})
        except Exception as e:  # the package's refusal, as its user sees it
            out.append({"ok": False, "error": f"{type(e).__name__}: {e}"})
    json.dump(out, sys.stdout)


def same_number(ours: str, theirs: Any, exact: bool) -> bool:
    """A package value (its bits) against a record's number."""
    if theirs is None:
        a = struct.unpack("<d", bytes.fromhex(ours[5:]))[0]
        return math.isnan(a) or math.isinf(a)
    a = struct.unpack("<d", bytes.fromhex(ours[5:]))[0]
    b = float(theirs)
    if a == b and math.copysign(1, a) == math.copysign(1, b):
        return True
    return not exact and abs(a - b) <= WASM_RELATIVE_BOUND * max(abs(a), abs(b))


def compare_members(ours: Any, theirs: Any, where: str, exact: bool, faults: List[str], counted: List[int],
                    top: bool = True) -> None:
    """Every member the package gives against the record's member of the
    same name. At the top the record holds more (the plan, the model, ...);
    below it, the package must give every member of the record's objects
    (a row's measures, a point, the AOQL)."""
    if isinstance(ours, dict):
        if not isinstance(theirs, dict):
            faults.append(f"{where}: the package gives {ours}, the record {theirs}")
            return
        for k, v in ours.items():
            if k == "absent":  # the package's name of the record's note
                if theirs.get("note") != v:
                    faults.append(f"{where}.{k}: {v!r} against the record's note {theirs.get('note')!r}")
                continue
            # The package's measures hold every column; the record only
            # those of its model (no AOQ without a lot size).
            if k in theirs:
                compare_members(v, theirs[k], f"{where}.{k}", exact, faults, counted, False)
        for k in [] if top else theirs:
            if k not in ours and not (k == "note" and "absent" in ours):
                faults.append(f"{where}: the package gives no {k}")
    elif isinstance(ours, list):
        if not isinstance(theirs, list) or len(ours) != len(theirs):
            faults.append(f"{where}: {len(ours)} items against the record's {theirs!r:.80}")
            return
        for i, (a, b) in enumerate(zip(ours, theirs)):
            compare_members(a, b, f"{where}[{i}]", exact, faults, counted, False)
    elif isinstance(ours, str) and ours.startswith("bits:"):
        counted[0] += 1
        if not same_number(ours, theirs, exact):
            faults.append(f"{where}: the package {struct.unpack('<d', bytes.fromhex(ours[5:]))[0]!r}, "
                          f"the record {theirs!r}")
    elif ours != theirs:
        faults.append(f"{where}: the package {ours!r}, the record {theirs!r}")


def shortest_record(r: Dict[str, Any]) -> Optional[int]:
    """None when the record's numbers are the shortest round trip, else the
    digits it writes them with."""
    if "digits" in r["fields"]:
        try:
            return int(r["fields"]["digits"])
        except ValueError:
            return 6
    if r["command"] == "evaluate" or "json" in r["flags"] or "csv" in r["flags"]:
        return None
    return 6


def compare_record(ours: Any, theirs: Any, where: str, digits: Optional[int], exact: bool, faults: List[str],
                   counted: List[int]) -> None:
    """The extension's record (numbers by their bits) against the page's,
    read from its JSON text: the same members in the same order, the same
    texts, every number the same double (or, where the record writes fewer
    digits, the package's value to that many)."""
    if isinstance(ours, dict):
        if not isinstance(theirs, dict) or list(ours) != list(theirs):
            faults.append(f"{where}: members {list(ours) if isinstance(ours, dict) else ours!r:.200} against "
                          f"{list(theirs) if isinstance(theirs, dict) else theirs!r:.200}")
            return
        for k in ours:
            compare_record(ours[k], theirs[k], f"{where}.{k}", digits, exact, faults, counted)
    elif isinstance(ours, list):
        if not isinstance(theirs, list) or len(ours) != len(theirs):
            faults.append(f"{where}: {len(ours)} items against {theirs!r:.100}")
            return
        for i, (a, b) in enumerate(zip(ours, theirs)):
            compare_record(a, b, f"{where}[{i}]", digits, exact, faults, counted)
    elif isinstance(ours, str) and ours.startswith("bits:"):
        counted[0] += 1
        value = struct.unpack("<d", bytes.fromhex(ours[5:]))[0]
        if isinstance(theirs, bool) or not isinstance(theirs, (int, float)):
            faults.append(f"{where}: the package {value!r}, the page {theirs!r}")
        elif digits is None or float(value).is_integer():
            if not same_number(ours, theirs, exact):
                faults.append(f"{where}: the package {value!r}, the page {theirs!r}")
        elif not (same_number(ours, theirs, exact) or abs(value - float(theirs)) <= 10.0 ** (1 - digits) * abs(value)):
            # Written with `digits` significant digits (a count's whole
            # part in full): the package's value to that many.
            faults.append(f"{where}: the package {value!r}, the page {theirs!r} ({digits} digits)")
    elif ours != theirs:
        faults.append(f"{where}: the package {ours!r}, the page {theirs!r}")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tool")
    ap.add_argument("--web-build")
    ap.add_argument("--node", default="node")
    ap.add_argument("--python-build", help="the build tree of the Python package (BUILD/python/tirsolek)")
    ap.add_argument("--emscripten-libm", help="emscripten's log and cbrt as a shared library, preloaded")
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=26)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--python-leg", help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.python_leg:
        python_leg(a.python_leg)
        return 0
    if not a.tool or not a.web_build:
        ap.error("--tool and --web-build are required")

    requests = FIXTURES + random_requests(random.Random(a.seed), a.count)
    env = dict(os.environ)
    exact = bool(a.emscripten_libm)
    if exact:
        env["LD_PRELOAD"] = os.path.abspath(a.emscripten_libm)
    faults: List[str] = []
    with tempfile.TemporaryDirectory(prefix="tirsolek-front-ends-") as work:
        page = run_page(a.node, a.web_build, requests, work)
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            tool = list(pool.map(lambda r: run_tool(os.path.abspath(a.tool), r, env, work), requests))
        for r, t, p in zip(requests, tool, page):
            if exact:
                faults += compare_tool_page(r, t, p)
            elif p["ok"] != (t["code"] in (0, 5)) or t["code"] != p["exit_code"]:
                faults.append(f"{r['note']}: the tool exits {t['code']}, the page {p['exit_code']}")
        answered = sum(1 for p in page if p["ok"])
        print(f"tool and page: {len(requests)} requests ({len(FIXTURES)} fixtures), {answered} answered, "
              f"{len(requests) - answered} refused; "
              + ("outputs, messages and exit codes identical" if exact else
                 "exit codes compared (outputs need --emscripten-libm)") + (f"; {len(faults)} faults" if faults else ""))

        # The package's leg.
        interpreter_file = os.path.join(a.python_build or "", "python", "interpreter")
        if not a.python_build or not os.path.isdir(os.path.join(a.python_build, "python", "tirsolek")):
            print("python: the package is not built; its leg is skipped")
        else:
            with open(interpreter_file, encoding="utf-8") as fh:
                interpreter = fh.read().strip()
            penv = dict(env, PYTHONPATH=os.path.join(os.path.abspath(a.python_build), "python"),
                        PYTHONDONTWRITEBYTECODE="1")
            # The extension's records (the layer's commands it has).
            # (From the temporary directory: a build directory holds the
            # module file tirsolek.so, which Python would take for the package.)
            probe = subprocess.run([interpreter, "-c", "from tirsolek import _tirsolek; print(hasattr(_tirsolek, 'answer'))"],
                                   env=penv, capture_output=True, text=True, cwd=work)
            if probe.returncode != 0:
                print(f"python: the package does not load: {probe.stderr.strip()}", file=sys.stderr)
                return 1
            if probe.stdout.strip() != "True":
                print("python: the extension gives no records (no _tirsolek.answer); its records' leg is skipped")
            else:
                # switch's lots are a file's text, which the package takes in its own form.
                chosen = [(r, p) for r, p in zip(requests, page) if r["command"] in PYTHON_RECORDS and "texts" not in r]
                path = os.path.join(work, "python-records.json")
                with open(path, "w", encoding="utf-8") as fh:
                    json.dump({"records": [r for r, _ in chosen]}, fh)
                run = subprocess.run([interpreter, os.path.abspath(__file__), "--python-leg", path],
                                     capture_output=True, text=True, env=penv, timeout=600, cwd=work)
                if run.returncode != 0:
                    print(run.stderr, file=sys.stderr)
                    return 1
                counted, forms, absent = [0], 0, {}
                for (r, p), got in zip(chosen, json.loads(run.stdout)):
                    if any(g["refusal"] and g["refusal"]["message"] == f"no command '{r['command']}'"
                           for g in got.values()):
                        absent[r["command"]] = absent.get(r["command"], 0) + 1
                        continue
                    for form, g in got.items():
                        forms += 1
                        where = f"python record ({form}), {r['note']}: probacc2 {' '.join(tool_words(r))}"
                        if p["ok"]:
                            if g["refusal"] is not None:
                                faults.append(f"{where}: the package refuses {g['refusal']}")
                            else:
                                theirs = json.loads(p["json"])
                                if r["command"] == "report":
                                    # The header names the front end that made the report.
                                    g["record"].pop("record", None)
                                    theirs.pop("record", None)
                                compare_record(g["record"], theirs, where, shortest_record(r), exact, faults, counted)
                        elif g["refusal"] is None:
                            faults.append(f"{where}: the page refuses {p['message']!r}, the package answers")
                        elif g["refusal"]["exit_code"] != p["exit_code"] or (
                                form == "text" and g["refusal"]["message"] != p["message"]):
                            faults.append(f"{where}: the page refuses with exit code {p['exit_code']}: "
                                          f"{p['message']!r}; the package {g['refusal']}")
                print(f"python records: {len(chosen) - sum(absent.values())} requests ({forms} forms: the text the tool gets, and the "
                      f"numbers as Python numbers), {counted[0]} numbers "
                      + ("identical to the bit" if exact else f"within {WASM_RELATIVE_BOUND}")
                      + "; the same refusals and exit codes"
                      + "".join(f"; {n} {c} requests left out (not among the extension's commands yet)"
                                for c, n in sorted(absent.items())))
            leg, left_out = [], {}
            for r, p in zip(requests, page):
                why = python_leg_inputs(r, p)
                if why:
                    left_out[why] = left_out.get(why, 0) + 1
                else:
                    leg.append({"request": r, "record": p.get("record"), "page": p})
            path = os.path.join(work, "python.json")
            with open(path, "w", encoding="utf-8") as fh:
                json.dump(leg, fh)
            run = subprocess.run([interpreter, os.path.abspath(__file__), "--python-leg", path], capture_output=True,
                                 text=True, env=penv, timeout=600, cwd=work)
            if run.returncode != 0:
                print(run.stderr, file=sys.stderr)
                return 1
            counted = [0]
            reworded: List[str] = []
            for item, ours in zip(leg, json.loads(run.stdout)):
                r, p = item["request"], item["page"]
                where = f"python, {r['note']}: probacc2 {' '.join(tool_words(r))}"
                if not p["ok"]:
                    # A refused call: the package raises, naming the same
                    # argument and the module's status.
                    head = p["message"].split(" refused: ")[0]
                    status = p["message"][p["message"].rfind("; status "):]
                    if ours["ok"] or head not in ours["error"] or not ours["error"].endswith(status):
                        faults.append(f"{where}: the page refuses {p['message']!r}, the package "
                                      + (f"answers {ours['values']}" if ours["ok"] else f"says {ours['error']!r}"))
                    elif p["message"] not in ours["error"]:
                        reworded.append(f"{r['note']}: {ours['error']!r}")
                    continue
                if not ours["ok"]:
                    faults.append(f"{where}: the package refuses: {ours['error']}")
                    continue
                values = ours["values"]
                if r["command"] == "oc":
                    values = {"curve": values["curve"], "risk_points": values["risk_points"], "aoql": values["aoql"]}
                compare_members(values, p["record"], where, exact, faults, counted)
            print(f"python objects: {len(leg)} requests compared, {counted[0]} numbers "
                  + ("identical to the bit" if exact else f"within {WASM_RELATIVE_BOUND}") + "; left out: "
                  + ("; ".join(f"{n} with {why}" for why, n in sorted(left_out.items())) or "none"))
            for line in reworded:
                print("python objects: the same argument and status, the reason in other words: " + line)
    for fault in faults[:40]:
        print("FAULT " + fault)
    if len(faults) > 40:
        print(f"... and {len(faults) - 40} more")
    print(f"front ends: {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
