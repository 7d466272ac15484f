"""The standard's tables, the switching scheme and the next-lot rule against
the tool: probacc2 table --json and scheme --json record for record (numbers
by their bits), refusals in the tool's words, and a table plan analysed as
the five numbers the tool derives from it."""
import json
import math

import numpy as np
import pytest

import tirsolek
from tirsolek import DoublePlan, SinglePlan
from conftest import run_tool

# lot size, level, AQL, inspection: the letter's own plan, arrows down and
# up, a `*` cell (single plan), reduced plans with the reinstatement gap, a
# flagged cell, special levels and an AQL above 10.
CELLS = [
    (1200, "II", "1.0", "normal"),
    (1200, "II", "1.0", "tightened"),
    (1200, "II", "1.0", "reduced"),
    (50, "II", "0.010", "normal"),
    (5, "I", "0.65", "normal"),
    (10000, "III", "0.10", "normal"),
    (500, "S-3", "2.5", "tightened"),
    (3000, "S-1", "4.0", "reduced"),
    (200, "II", "6.5", "reduced"),
    (800, "II", "100", "normal"),
    (150000, "II", "0.065", "tightened"),
]


def tool_table(tool, lot, level, aql, inspection):
    out = run_tool(tool, "table", "--lot-size", str(lot), "--level", level, "--aql", aql, "--inspection",
                   inspection, "--json")
    assert out.returncode == 0, out.stderr
    return json.loads(out.stdout)


@pytest.mark.parametrize("lot, level, aql, inspection", CELLS, ids=lambda v: str(v))
def test_table_cell_is_the_tools_record(tool, lot, level, aql, inspection):
    want = tool_table(tool, lot, level, aql, inspection)
    got = tirsolek.standard_plan(lot, level, float(aql), inspection)
    assert {k: got[k] for k in want} == want
    assert tirsolek.standard_reference(f"{lot}:{level}:{aql}:{inspection}") == got
    if want["plan"]["kind"] == "single":
        assert got["double_plan"] is None
        assert got["single_plan"] == SinglePlan(want["plan"]["n"], want["plan"]["re"] - 1)
    else:
        five = want["five_numbers"]
        assert got["double_plan"] == DoublePlan(five["c1"], five["r1"], five["c2"], five["n1"], five["n2"])


def test_the_cells_include_every_kind():
    kinds = {tirsolek.standard_plan(*c)["cell"] for c in CELLS}
    assert kinds == {"plan", "arrow_down", "arrow_up", "use_single"}
    assert any(tirsolek.standard_plan(*c)["reinstatement_gap"] for c in CELLS)
    assert any(tirsolek.standard_plan(*c)["flag"] for c in CELLS)


@pytest.mark.parametrize("options, call", [
    (["--lot-size", "1200", "--aql", "1.1"], lambda: tirsolek.standard_plan(1200, "II", 1.1)),
    (["--lot-size", "1", "--aql", "1.0"], lambda: tirsolek.standard_plan(1, "II", 1.0)),
    (["--lot-size", "1200", "--level", "IV", "--aql", "1.0"], lambda: tirsolek.standard_plan(1200, "IV", 1.0)),
    (["--lot-size", "1200", "--aql", "1.0", "--inspection", "strict"],
     lambda: tirsolek.standard_plan(1200, "II", 1.0, "strict")),
    (["--lot-size", "-5", "--aql", "1.0"], lambda: tirsolek.standard_plan(-5, "II", 1.0)),
    (["--lot-size", "1200", "--aql", "abc"], lambda: tirsolek.standard_plan(1200, "II", "abc")),
], ids=["aql-not-a-column", "lot-too-small", "level", "inspection", "negative-lot", "aql-text"])
def test_refusals_in_the_tools_words(tool, options, call):
    out = run_tool(tool, "table", *options)
    assert out.returncode != 0
    words = out.stderr.splitlines()[0].removeprefix("probacc2: ")
    with pytest.raises(ValueError) as e:
        call()
    assert str(e.value) == words


def test_bad_reference_and_types():
    with pytest.raises(ValueError):
        tirsolek.standard_reference("1200:II")
    with pytest.raises(TypeError):
        tirsolek.standard_plan([1200], "II", 1.0)


def test_table_plan_is_analysed_as_the_tool_analyses_it(tool):
    cell = tirsolek.standard_plan(1200, "II", 1.0, "reduced")
    out = run_tool(tool, "oc", "--standard", "1200:II:1.0:reduced", "--points", "5", "--json", "--no-svg")
    assert out.returncode == 0, out.stderr
    want = json.loads(out.stdout)["curve"]
    oc = cell["double_plan"].oc(points=5)
    for i, row in enumerate(want):
        for k in ("p", "pa", "asn"):
            assert np.float64(oc[k][i]).view(np.uint64) == np.float64(row[k]).view(np.uint64), (i, k)


@pytest.mark.parametrize("reference, options, model", [
    ("1200:II:1.0:reduced", [], tirsolek.BINOMIAL),
    ("200:II:6.5:reduced", ["--lot", "200"], tirsolek.Model.lot(200)),
    ("800:II:4.0:reduced", ["--lot", "800"], tirsolek.Model.lot(800)),
    ("800:II:4.0:reduced", ["--lot", "800", "--second-sample", "remaining"],
     tirsolek.Model.lot(800, second_sample="remaining")),
    ("1200:II:1.0", [], tirsolek.BINOMIAL),
])
def test_reinstatement_is_the_tools(tool, reference, options, model):
    out = run_tool(tool, "oc", "--standard", reference, "--points", "7", "--json", "--no-svg", *options)
    assert out.returncode == 0, out.stderr
    rows = json.loads(out.stdout)["curve"]
    x = [r[model.quality] for r in rows]
    got = tirsolek.standard_acceptance(reference, x, model=model)
    for i, row in enumerate(rows):
        assert np.float64(got["pa"][i]).view(np.uint64) == np.float64(row["pa"]).view(np.uint64), i
        want = row.get("reinstate", 0.0)
        assert np.float64(got["reinstate"][i]).view(np.uint64) == np.float64(want).view(np.uint64), i


def same_scheme(got, want, where=""):
    if isinstance(want, dict):
        assert set(want) <= set(got), where
        for k, v in want.items():
            same_scheme(got[k], v, f"{where}.{k}")
    elif isinstance(want, list):
        assert len(got) == len(want), where
        for i, (g, w) in enumerate(zip(got, want)):
            same_scheme(g, w, f"{where}[{i}]")
    elif want is None:
        assert got is None or (isinstance(got, float) and not math.isfinite(got)), where
    elif isinstance(want, (str, bool)):
        assert got == want, where
    else:
        assert np.float64(got).view(np.uint64) == np.float64(want).view(np.uint64), f"{where}: {got!r} != {want!r}"


@pytest.mark.parametrize("lot, level, aql", [(1200, "II", "1.0"), (500, "S-3", "2.5"), (50, "II", "0.010"),
                                             (10000, "I", "0.40")])
def test_scheme_is_the_tools(tool, lot, level, aql):
    out = run_tool(tool, "scheme", "--lot-size", str(lot), "--level", level, "--aql", aql, "--points", "9", "--json")
    assert out.returncode == 0, out.stderr
    want = json.loads(out.stdout)
    same_scheme(tirsolek.scheme(lot, level, aql, points=9), want)


def test_scheme_refuses_as_the_tool(tool):
    out = run_tool(tool, "scheme", "--lot-size", "1200", "--aql", "1.1", "--json")
    with pytest.raises(ValueError) as e:
        tirsolek.scheme(1200, "II", 1.1)
    assert str(e.value) == out.stderr.splitlines()[0].removeprefix("probacc2: ")


@pytest.mark.parametrize("start", ["normal", "tightened"])
def test_next_inspection_is_the_tools(tool, start):
    rng = np.random.default_rng(21)
    for trial in range(20):
        results = [bool(a) for a in rng.random(int(rng.integers(1, 40))) < 0.8]
        csv = "lot,result\n" + "".join(f"{i + 1},{'accepted' if a else 'rejected'}\n" for i, a in enumerate(results))
        out = run_tool(tool, "switch", "--start", start, "--json", "-", input_text=csv)
        assert out.returncode == 0, out.stderr
        want = json.loads(out.stdout)
        got = tirsolek.next_inspection(np.array(results) if trial % 2 else results, start=start)
        assert got["inspection"] == want["next"]["inspection"], (trial, results)
        assert [(str(e["lot"] + 1), e["to"], e["discontinued"]) for e in got["events"]] == \
            [(s["after"], s["to"], s["discontinued"]) for s in want["switches"]], (trial, results)
    with pytest.raises(ValueError):
        tirsolek.next_inspection([True], start="reduced")
    with pytest.raises(ValueError):
        tirsolek.next_inspection([True, "no"])


@pytest.mark.parametrize("reference, options, scheme", [
    ("1200:II:1.0", [], False),
    ("1200:II:1.0:reduced", ["--scheme"], True),
    ("10000:II:2.5:reduced", ["--lot", "10000", "--aql", "0.01", "--ltpd", "0.1"], False),
])
def test_report_of_a_table_plan_is_the_tools_page(tool, tmp_path, reference, options, scheme):
    theirs = tmp_path / "theirs.html"
    out = run_tool(tool, "report", "--standard", reference, "--html", str(theirs), *options)
    assert out.returncode == 0, out.stderr
    keywords = {}
    if "--lot" in options:
        keywords = dict(model=tirsolek.Model.lot(10000), aql=0.01, ltpd=0.1)
    plan = tirsolek.standard_reference(reference)["double_plan"]
    page = plan.report_html(tmp_path / "mine.html", scheme=scheme, **keywords).encode("utf-8")
    assert b"code letter" in page

    def without_record(page):
        start = page.index(b'<section class="record"')
        return page[:start] + page[page.index(b"</section>\n", start) + len(b"</section>\n"):]
    assert without_record(page) == without_record(theirs.read_bytes())
    with pytest.raises(ValueError):
        DoublePlan(*plan._values).report_html(tmp_path / "x.html", scheme=True)
