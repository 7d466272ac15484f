"""The answers layer through the extension against the tool: the same
request, read by the same reader, gives the tool's --json record member for
member and bit for bit, or the tool's refusal with its exit code."""
import math

import numpy as np
import pytest

import tirsolek
from tirsolek import _tirsolek
from conftest import run_tool

PLAN = {"c1": 1, "r1": 4, "c2": 4, "n1": 50, "n2": 100}

# Each request as the extension takes it (fields), and as the tool's words.
RECORDS = [
    ("oc", dict(PLAN, points=7, json=True), ["oc", "1", "4", "4", "50", "100", "--points", "7", "--json"]),
    ("oc", dict(PLAN, c1=1.5, n2=100.9, points="5", lot=1000, json=True),
     ["oc", "1.5", "4", "4", "50", "100.9", "--points", "5", "--lot", "1000", "--json"]),
    ("oc", dict(PLAN, rectify=2000, points=4, max=0.1, reject=True, json=True),
     ["oc", "1", "4", "4", "50", "100", "--rectify", "2000", "--points", "4", "--max", "0.1", "--reject", "--json"]),
    ("oc", dict(PLAN, lot=400, second_sample="remaining", points=6, json=True),
     ["oc", "1", "4", "4", "50", "100", "--lot", "400", "--second-sample", "remaining", "--points", "6", "--json"]),
    ("assess", dict(PLAN, aql="1%", ltpd=0.08, json=True),
     ["assess", "1", "4", "4", "50", "100", "--aql", "0.01", "--ltpd", "0.08", "--json"]),
    ("assess", dict(plan="2,5,6,80,160", aql=0.005, ltpd="5%", lot=3000, json=True),
     ["assess", "2,5,6,80,160", "--aql", "0.005", "--ltpd", "0.05", "--lot", "3000", "--json"]),
    ("compare", dict(plan1="1,4,4,50,100", plan2="20,0", asn=True, points=9, json=True),
     ["compare", "1,4,4,50,100", "20,0", "--asn", "--points", "9", "--json"]),
    ("compare", dict(plan1="1,4,4,50,100", plan2="80,2", rectify=1000, points=5, json=True),
     ["compare", "1,4,4,50,100", "80,2", "--rectify", "1000", "--points", "5", "--json"]),
]

# Refused requests: the extension's message is the tool's, after "probacc2: "
# (a value quoted as text where the tool had it as a word, as a number where
# the extension was given one).
REFUSALS = [
    ("oc", dict(PLAN, points=0), ["oc", "1", "4", "4", "50", "100", "--points", "0"]),
    ("oc", dict(PLAN, points=2 ** 63), ["oc", "1", "4", "4", "50", "100", "--points", "9223372036854775808"]),
    ("oc", dict(PLAN, points="0x10"), ["oc", "1", "4", "4", "50", "100", "--points", "0x10"]),
    ("oc", dict(PLAN, n2=None), ["oc", "1", "4", "4", "50", "."]),
    ("oc", dict(PLAN, r1=float("nan")), ["oc", "1", "nan", "4", "50", "100"]),
    ("oc", dict(PLAN, n1=-50), ["oc", "1", "4", "4", "-50", "100"]),
    ("oc", dict(PLAN, lot=100), ["oc", "1", "4", "4", "50", "100", "--lot", "100"]),
    ("oc", dict(PLAN, lot=1000, rectify=1000), ["oc", "1", "4", "4", "50", "100", "--lot", "1000", "--rectify", "1000"]),
    ("assess", dict(PLAN, aql="0x0.1", ltpd=0.08), ["assess", "1", "4", "4", "50", "100", "--aql", "0x0.1", "--ltpd", "0.08"]),
    ("assess", dict(plan="80,2", aql=0.01, ltpd=0.08), ["assess", "80,2", "--aql", "0.01", "--ltpd", "0.08"]),
    ("compare", dict(plan1="1,4,4"), ["compare", "1,4,4"]),
]


def tool_record(tool, words):
    import json

    out = run_tool(tool, *words)
    assert out.returncode in (0, 5), out.stderr
    return json.loads(out.stdout)


def same(got, want, where=""):
    if isinstance(want, dict):
        assert list(got) == list(want) or set(got) == set(want), where
        for k in want:
            same(got[k], want[k], f"{where}.{k}")
    elif isinstance(want, list):
        assert len(got) == len(want), where
        for i, (g, w) in enumerate(zip(got, want)):
            same(g, w, f"{where}[{i}]")
    elif isinstance(want, (int, float)) and not isinstance(want, bool):
        # JSON writes 0.0 as 0: a number is compared by its bits, whatever
        # type the JSON reader gave it.
        assert not isinstance(got, bool), where
        assert np.float64(got).view(np.uint64) == np.float64(want).view(np.uint64), f"{where}: {got!r} != {want!r}"
    else:
        assert got == want and type(got) is type(want), f"{where}: {got!r} != {want!r}"


@pytest.mark.parametrize("command, fields, words", RECORDS, ids=[" ".join(r[2]) for r in RECORDS])
def test_the_extension_gives_the_tools_record(tool, command, fields, words):
    record, refusal = _tirsolek.answer(tirsolek.module()._session, command, fields)
    assert refusal is None, refusal
    same(record, tool_record(tool, words))


@pytest.mark.parametrize("command, fields, words", REFUSALS, ids=[" ".join(r[2]) for r in REFUSALS])
def test_the_extension_refuses_as_the_tool_does(tool, command, fields, words):
    record, refusal = _tirsolek.answer(tirsolek.module()._session, command, fields)
    assert record is None
    out = run_tool(tool, *words)
    assert refusal["exit_code"] == out.returncode
    shown = out.stderr.splitlines()[0]
    assert shown.replace("'", "") == "probacc2: " + refusal["message"].replace("'", "")


def test_missing_values_and_values_that_are_no_numbers():
    """None, pandas' NA and numpy's masked element are the host's missing
    value, which the module refuses (exit 3); a list is refused by name."""
    pd = pytest.importorskip("pandas")
    session = tirsolek.module()._session
    for missing in (None, pd.NA, np.ma.masked):
        record, refusal = _tirsolek.answer(session, "evaluate", dict(PLAN, c1=missing, p=0.02))
        assert record is None and refusal["exit_code"] == 3
        assert refusal["message"].startswith("argument 1 (c1) refused: the value is missing")
    record, refusal = _tirsolek.answer(session, "evaluate", dict(PLAN, p=[0.02]))
    assert record is None and refusal == {"message": "p takes a number, a word or None (here a list)", "field": "p",
                                          "exit_code": 1}
    # numpy's scalars are numbers; the record holds the counts as the module took them.
    record, refusal = _tirsolek.answer(session, "evaluate", dict(PLAN, c1=np.float64(1.9), n1=np.int32(50), p=0.02))
    assert refusal is None and record["c1"] == 1 and isinstance(record["c1"], int)
    assert not math.isnan(record["pa"])
