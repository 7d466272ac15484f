"""One reading of every input, the same as the tool's: a plan's numbers by
their whole parts, as PROBACC2 reads them; text refused and missing values
(None, NaN, pandas.NA, masked elements) carried to the module alike in every
path; option values in the tool's ranges with its words; a model that is not
a Model named in the refusal."""
import json
import re

import numpy as np
import pytest

import tirsolek
from tirsolek import DoublePlan, Model, SinglePlan
from conftest import run_tool

PLAN = (1, 4, 4, 50, 100)


def tool_json(tool, *args):
    out = run_tool(tool, *[str(a) for a in args])
    assert out.returncode in (0, 5), out.stderr
    return json.loads(out.stdout)


def assert_same_record(got, want, where=""):
    """The same members in the same order, numbers by their bits (the tool's
    text gives an int for a whole value)."""
    if isinstance(want, dict):
        assert list(got) == list(want), where
        for k in want:
            assert_same_record(got[k], want[k], f"{where}.{k}")
    elif isinstance(want, list):
        assert len(got) == len(want), where
        for i, (g, w) in enumerate(zip(got, want)):
            assert_same_record(g, w, f"{where}[{i}]")
    elif isinstance(want, (int, float)) and not isinstance(want, bool):
        assert np.float64(got).view(np.uint64) == np.float64(want).view(np.uint64), f"{where}: {got!r} {want!r}"
    else:
        assert got == want and type(got) is type(want), f"{where}: {got!r} {want!r}"


def tool_refusal(tool, *args):
    out = run_tool(tool, *[str(a) for a in args])
    assert out.returncode == 1, out.stdout
    return out.stderr.splitlines()[0].removeprefix("probacc2: ")


# ---- The plan's numbers: whole parts, as the module takes them -------------

@pytest.mark.parametrize("typed, used", [
    ((1.5, 4, 4, 50, 100), (1, 4, 4, 50, 100)),
    ((1.9, 4.99, 4.5, 50.5, 100.25), (1, 4, 4, 50, 100)),
    ((0.999, 2, 1, 5.9, 5), (0, 2, 1, 5, 5)),
])
def test_fractional_plan_numbers_are_the_modules_whole_parts(tool, typed, used):
    plan = DoublePlan(*typed)
    assert plan == DoublePlan(*used) and plan.as_dict() == dict(zip(("c1", "r1", "c2", "n1", "n2"), map(float, used)))
    # The same value as probacc2 of the numbers as typed, and the tool's
    # record names the numbers it used.
    assert plan.oc([0.02]).pa[0] == tirsolek.probacc2(*typed, 0.02) == tirsolek.probacc2(*used, 0.02)
    want = tool_json(tool, "assess", *typed, "--aql", 0.01, "--ltpd", 0.08, "--json")
    got = plan.assess(aql=0.01, ltpd=0.08)
    assert got["plan"] == want["plan"]
    assert np.float64(got["ltpd"]["pa"]).view(np.uint64) == np.float64(want["ltpd"]["pa"]).view(np.uint64)


def test_single_plans_take_whole_parts_too():
    assert SinglePlan(90.7, 2.2) == SinglePlan(90, 2)


@pytest.mark.parametrize("numbers, match", [
    ((1, 4, 4, -50, 100), r"argument 4 \(n1\) refused"),
    ((1, 2, 4, 50, 100), r"argument 2 \(r1\) refused: the rejection number"),
    ((float("nan"), 4, 4, 50, 100), r"argument 1 \(c1\) refused: the value is missing"),
    ((None, 4, 4, 50, 100), r"argument 1 \(c1\) refused: the value is missing"),
    ((1, 4, 4, 50, float("inf")), r"argument 5 \(n2\) refused"),
])
def test_a_plan_the_module_refuses_is_refused_in_its_words(numbers, match):
    with pytest.raises(ValueError, match=match):
        DoublePlan(*numbers)
    # probacc2 refuses the same call.
    assert np.isnan(tirsolek.probacc2(*numbers, 0.02))


# ---- Text, NA, masks and NaN: the same in every path -----------------------

def dask_probacc2(*args):
    pytest.importorskip("dask.array", reason="dask is not installed")
    import tirsolek.dask
    return tirsolek.dask.probacc2(*args).compute()


TEXT_CALLS = [
    ("probacc2", lambda: tirsolek.probacc2(*PLAN, "0.02")),
    ("probacc2 of a list", lambda: tirsolek.probacc2(*PLAN, ["0.02"])),
    ("dask", lambda: dask_probacc2(*PLAN, ["0.02"])),
    ("dask of a plan number", lambda: dask_probacc2("1", 4, 4, 50, 100, [0.02])),
    ("a plan", lambda: DoublePlan("1", 4, 4, 50, 100)),
    ("a single plan", lambda: SinglePlan(90, "2")),
    ("oc", lambda: DoublePlan(*PLAN).oc(["0.02"])),
    ("assess", lambda: DoublePlan(*PLAN).assess(aql="0.01", ltpd=0.08)),
    ("design", lambda: tirsolek.design(aql="0.01", ltpd=0.05)),
    ("design's max_calls", lambda: tirsolek.design(aql=0.01, ltpd=0.05, max_calls="100")),
    ("design_ati", lambda: tirsolek.design_ati("0.005", ltpd=0.05, model=Model.binomial(rectify=1000))),
    ("points", lambda: DoublePlan(*PLAN).oc(points="3")),
    ("a lot", lambda: Model.lot("1000")),
]


@pytest.mark.parametrize("name, call", TEXT_CALLS, ids=[c[0] for c in TEXT_CALLS])
def test_text_is_not_a_number_anywhere(name, call):
    with pytest.raises(TypeError):
        call()


def missing_cases():
    pd = pytest.importorskip("pandas")
    return [
        ("None", [0.02, None]),
        ("NaN", [0.02, float("nan")]),
        ("pandas.NA", [0.02, pd.NA]),
        ("a masked element", np.ma.masked_array([0.02, 0.05], mask=[False, True])),
    ]


@pytest.mark.parametrize("case", range(4), ids=["None", "NaN", "pandas.NA", "masked"])
def test_missing_values_are_missing_in_every_path(case):
    name, p = missing_cases()[case]
    want = tirsolek.probacc2(*PLAN, 0.02)
    value, status = tirsolek.evaluate(*PLAN, p)
    assert value[0] == want and np.isnan(value[1]) and status[1] == tirsolek.STATUS_BAD_ARGUMENT, name
    got = dask_probacc2(*PLAN, p)
    assert got[0] == want and np.isnan(got[1]), name
    oc = DoublePlan(*PLAN).oc(p)
    assert oc.pa[0] == want and np.isnan(oc.pa[1]) and np.isnan(oc.asn[1]), name
    assert oc.status.tolist() == [0, tirsolek.STATUS_BAD_ARGUMENT], name


def test_a_masked_element_is_missing_whatever_its_data():
    # The data under the mask is a valid p; the mask wins.
    p = np.ma.masked_array([0.02, 0.02], mask=[False, True])
    assert np.isnan(tirsolek.probacc2(*PLAN, p)[1])
    assert np.isnan(tirsolek.probacc2(np.ma.masked_array([1, 1], mask=[True, False]), 4, 4, 50, 100, 0.02)[0])


def test_oc_gives_nan_where_the_module_refuses_a_quality_or_raises_when_asked():
    plan = DoublePlan(*PLAN)
    oc = plan.oc([0.5, 2.0, float("nan")])
    assert oc.pa[0] == tirsolek.probacc2(*PLAN, 0.5)
    assert np.isnan(oc.pa[1:]).all() and oc.status[0] == 0 and (oc.status[1:] != 0).all()
    with pytest.raises(ValueError, match=r"element \(1,\): .*p must not exceed 1"):
        plan.oc([0.5, 2.0], errors="raise")
    with pytest.raises(ValueError, match=r"element \(0,\): .*missing"):
        plan.oc([None], errors="raise")
    lot = plan.oc([10, 20.5, None], model=Model.lot(1000))
    assert lot.pa[0] == tirsolek.probacc2(*PLAN, D=10, N=1000)
    assert lot.pa[1] == tirsolek.probacc2(*PLAN, D=20, N=1000) and np.isnan(lot.pa[2])
    with pytest.raises(ValueError, match='errors must be "nan" or "raise"'):
        plan.oc([0.02], errors="ignore")


# ---- Option values: the tool's ranges and words ----------------------------

def design(**kw):
    return tirsolek.design(aql=0.01, ltpd=0.05, **kw)


RANGES = [  # name, Python call, the tool's command words
    ("max_calls 0", lambda: design(max_calls=0), ["design", "--aql", "0.01", "--ltpd", "0.05", "--max-calls", "0"]),
    ("max_calls -1", lambda: design(max_calls=-1), ["design", "--aql", "0.01", "--ltpd", "0.05", "--max-calls", "-1"]),
    ("max_calls 2**63", lambda: design(max_calls=2 ** 63), ["design", "--aql", "0.01", "--ltpd", "0.05",
                                                             "--max-calls", str(2 ** 63)]),
    ("max_calls 10**400", lambda: design(max_calls=10 ** 400), ["design", "--aql", "0.01", "--ltpd", "0.05",
                                                                "--max-calls", "1e400"]),
    ("max_calls inf", lambda: design(max_calls=float("inf")), ["design", "--aql", "0.01", "--ltpd", "0.05",
                                                              "--max-calls", "inf"]),
    ("max_calls 1.5", lambda: design(max_calls=1.5), ["design", "--aql", "0.01", "--ltpd", "0.05",
                                                      "--max-calls", "1.5"]),
    ("max_c 0", lambda: design(max_c=0), ["design", "--aql", "0.01", "--ltpd", "0.05", "--max-c", "0"]),
    ("points 0", lambda: DoublePlan(*PLAN).oc(points=0), ["oc", *PLAN, "--points", "0"]),
    ("points -1", lambda: DoublePlan(*PLAN).oc(points=-1), ["oc", *PLAN, "--points", "-1"]),
    ("points 1", lambda: DoublePlan(*PLAN).oc(points=1), ["oc", *PLAN, "--points", "1"]),
    ("points 100001", lambda: DoublePlan(*PLAN).oc(points=100001), ["oc", *PLAN, "--points", "100001"]),
    ("points of a picture", lambda: DoublePlan(*PLAN).plot_svg("unused.svg", points=1),
     ["oc", *PLAN, "--points", "1"]),
    ("points of a single plan", lambda: SinglePlan(90, 2).oc(points=1), ["oc", *PLAN, "--points", "1"]),
    ("points of a comparison", lambda: tirsolek.compare([PLAN], points=0), ["oc", *PLAN, "--points", "0"]),
    ("points of a report", lambda: DoublePlan(*PLAN).report_html("unused.html", points=0),
     ["oc", *PLAN, "--points", "0"]),
    ("digits of a report", lambda: DoublePlan(*PLAN).report_html("unused.html", digits=18),
     ["oc", *PLAN, "--digits", "18"]),
    ("x_max above 1", lambda: DoublePlan(*PLAN).oc(x_max=1.5), ["oc", *PLAN, "--max", "1.5"]),
    ("a lot of 1", lambda: Model.lot(1), ["oc", *PLAN, "--lot", "1"]),
    ("a lot of 1.5 made directly", lambda: DoublePlan(*PLAN).oc([1], model=Model("lot-size", 1500.5)),
     ["oc", *PLAN, "--lot", "1500.5"]),
    ("a rectifying lot made directly", lambda: DoublePlan(*PLAN).aoql(Model("binomial", None, -1)),
     ["oc", *PLAN, "--rectify", "-1"]),
    ("aql 0", lambda: DoublePlan(*PLAN).assess(aql=0, ltpd=0.08), ["assess", *PLAN, "--aql", "0", "--ltpd", "0.08"]),
    ("beta 1", lambda: DoublePlan(*PLAN).assess(aql=0.01, ltpd=0.08, beta=1),
     ["assess", *PLAN, "--aql", "0.01", "--ltpd", "0.08", "--beta", "1"]),
    ("threads 0", lambda: tirsolek.probacc2(*PLAN, 0.02, threads=0), ["batch", "--threads", "0"]),
    ("threads 1025 of a frame", lambda: tirsolek.batch(__import__("pandas").DataFrame({"p": [0.02]}), threads=1025),
     ["batch", "--threads", "1025"]),
    ("alpha missing", lambda: design(alpha=float("nan")), ["design", "--aql", "0.01", "--ltpd", "0.05", "--alpha", "."]),
]


@pytest.mark.parametrize("name, call, words", RANGES, ids=[r[0] for r in RANGES])
def test_option_values_have_the_tools_ranges_and_words(tool, tmp_path, monkeypatch, name, call, words):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError) as refused:
        call()
    # The tool's message, with the keyword for the option's word; the value
    # as Python shows it.
    want = tool_refusal(tool, *words)
    got = str(refused.value)
    keyword, rest = want.split(" ", 1)
    assert keyword.startswith("--")
    keyword = {"--max": "x_max"}.get(keyword, keyword[2:].replace("-", "_"))
    assert re.sub(r" \(here .*\)$", "", got) == re.sub(r" \(here .*\)$", "", keyword + " " + rest), name
    assert not list(tmp_path.iterdir())  # nothing written


def test_the_ranges_ends_are_accepted():
    plan = DoublePlan(*PLAN)
    assert plan.oc(points=2).pa.shape == (2,)
    out = design(max_calls=1)
    assert out["complete"] is False or not out["found"]
    assert Model.lot(2).N == 2.0


# ---- A model that is not a Model ------------------------------------------

NOT_MODELS = [None, "binomial", (0, 0.0, 0.0), 1000]
MODEL_CALLS = [
    ("oc", lambda m: DoublePlan(*PLAN).oc([0.02], model=m)),
    ("oc's grid", lambda m: DoublePlan(*PLAN).oc(model=m)),
    ("aoql", lambda m: DoublePlan(*PLAN).aoql(m)),
    ("assess", lambda m: DoublePlan(*PLAN).assess(aql=0.01, ltpd=0.08, model=m)),
    ("risk_points", lambda m: DoublePlan(*PLAN).risk_points(model=m)),
    ("plot_svg", lambda m: DoublePlan(*PLAN).plot_svg("unused.svg", model=m)),
    ("report_html", lambda m: DoublePlan(*PLAN).report_html("unused.html", model=m)),
    ("max_asn", lambda m: DoublePlan(*PLAN).max_asn(m)),
    ("a single plan's oc", lambda m: SinglePlan(90, 2).oc([0.02], model=m)),
    ("design", lambda m: tirsolek.design(aql=0.01, ltpd=0.05, model=m)),
    ("design_ati", lambda m: tirsolek.design_ati(0.005, ltpd=0.05, model=m)),
    ("compare", lambda m: tirsolek.compare([PLAN], model=m)),
    ("standard_acceptance", lambda m: tirsolek.standard_acceptance("1200:II:1.0", [0.02], model=m)),
]


@pytest.mark.parametrize("not_model", NOT_MODELS, ids=repr)
@pytest.mark.parametrize("name, call", MODEL_CALLS, ids=[c[0] for c in MODEL_CALLS])
def test_a_model_that_is_not_a_model_is_named(tmp_path, monkeypatch, name, call, not_model):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(TypeError, match=r"^model must be a tirsolek\.Model"):
        call(not_model)


# ---- The bounds of a comparison -------------------------------------------

@pytest.mark.parametrize("plans, points", [(3, 100000), (501, 2)], ids=["values", "plans"])
def test_a_comparison_beyond_its_bounds_is_refused_as_the_tool_refuses_it(tool, plans, points):
    words = [",".join(map(str, PLAN))] * plans
    want = tool_refusal(tool, "compare", *words, "--points", points)
    with pytest.raises(ValueError) as refused:
        tirsolek.compare([PLAN] * plans, points=points)
    assert str(refused.value) == want


# ---- A frame's cell that holds a container --------------------------------

class Spy:
    """A sequence that counts how often it is looked into."""
    looked = 0

    def __len__(self):
        Spy.looked += 1
        return 1_000_000

    def __getitem__(self, i):
        Spy.looked += 1
        if not 0 <= i < 1_000_000:
            raise IndexError(i)
        return 0.0


def test_batch_refuses_a_cell_holding_a_container_without_looking_into_it():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"c1": [1, 1, 1, 1], "r1": 4, "c2": 4, "n1": 50, "n2": 100,
                          "p": pd.Series([0.02, Spy(), np.zeros(1_000_000), [0.02]], dtype=object)})
    Spy.looked = 0  # (making the frame may ask its length)
    out = tirsolek.batch(frame)
    assert out["result"][0] == tirsolek.probacc2(*PLAN, 0.02)
    assert out["message"].tolist()[1:] == [f"argument 6 (p): a {t} is not a number" for t in ("Spy", "ndarray", "list")]
    assert out["status"].isna().tolist() == [False, True, True, True]
    assert Spy.looked == 0


# ---- The standard's tables --------------------------------------------------

@pytest.mark.parametrize("keywords, words", [
    (dict(lot_size=1200, level="II", aql="0x1"), ["--lot-size", "1200", "--level", "II", "--aql", "0x1"]),
    (dict(lot_size=1200, level="1", aql=1.0), ["--lot-size", "1200", "--level", "1", "--aql", "1.0"]),
    (dict(lot_size=1200, level="II", aql=0.3), ["--lot-size", "1200", "--level", "II", "--aql", "0.3"]),
    (dict(lot_size=1, level="II", aql=1.0), ["--lot-size", "1", "--level", "II", "--aql", "1.0"]),
], ids=["hexadecimal aql", "a bare digit for a level", "no such column", "too small a lot"])
def test_a_table_cell_is_read_and_refused_as_the_tools_table_command(tool, keywords, words):
    out = run_tool(tool, "table", *words)
    assert out.returncode == 1, out.stdout
    with pytest.raises(ValueError) as refused:
        tirsolek.standard_plan(**keywords)
    assert str(refused.value) == out.stderr.splitlines()[0].removeprefix("probacc2: ")


def test_a_table_cells_record_is_the_tools(tool):
    want = tool_json(tool, "table", "--lot-size", 1200, "--level", "S-3", "--aql", "2.5", "--inspection", "reduced",
                     "--json")
    got = tirsolek.standard_plan(1200, "S-3", 2.5, "reduced")
    assert {k: got[k] for k in want} == want


def test_standard_acceptance_gives_nan_where_the_module_refuses_a_quality():
    a = tirsolek.standard_acceptance("1200:II:1.0", [0.02, float("nan"), 2.0])
    assert a["pa"][0] == tirsolek.standard_acceptance("1200:II:1.0", [0.02])["pa"][0]
    assert np.isnan(a["pa"][1:]).all() and a["status"][0] == 0 and (a["status"][1:] != 0).all()
    with pytest.raises(ValueError, match=r"element \(2,\): .*p must not exceed 1"):
        tirsolek.standard_acceptance("1200:II:1.0", [0.02, 0.03, 2.0], errors="raise")
    # A lot too small for the plan is the request's refusal, not an element's.
    with pytest.raises(ValueError, match="lot"):
        tirsolek.standard_acceptance("1200:II:1.0", [1], model=Model.lot(60))


def test_batch_reads_an_object_column_cell_by_cell_kind():
    pd = pytest.importorskip("pandas")
    import decimal
    cells = [0.02, 3, 10 ** 400, float("nan"), None, "0.05", np.float64(0.04), decimal.Decimal("0.01"), True, 0]
    frame = pd.DataFrame({"c1": 1, "r1": 4, "c2": 4, "n1": 50, "n2": 100, "p": pd.Series(cells, dtype=object)})
    out = tirsolek.batch(frame)
    pa = [tirsolek.probacc2(*PLAN, p) for p in (0.02, 0.05, 0.04, 0.01, 0.0)]
    got = out["result"].to_numpy()
    assert [got[i] for i in (0, 5, 6, 7, 9)] == pa
    assert np.isnan(got[[1, 2, 3, 4, 8]]).all()
    status = out["status"]
    assert status[1] == tirsolek.STATUS_INVALID_ARGUMENT
    assert status[3] == status[4] == tirsolek.STATUS_BAD_ARGUMENT
    assert status.isna().tolist() == [i in (2, 8) for i in range(len(cells))]
    assert out["message"][8] == "argument 6 (p): a bool is not a number"
    assert out["message"][2].startswith("argument 6 (p): ")


@pytest.mark.parametrize("keywords, words", [
    (dict(reduced=True), ["--reduced"]),
    (dict(edition="105e", x_max=0.05), ["--edition", "105e", "--max", "0.05"]),
    (dict(edition="iso1999", reduced=True), ["--edition", "iso1999", "--reduced"]),
], ids=["reduced", "105e", "iso1999-reduced"])
def test_the_schemes_options_are_the_tools(tool, keywords, words):
    want = tool_json(tool, "scheme", "--lot-size", 1200, "--level", "II", "--aql", "1.0", "--points", 5, "--json",
                     *words)
    got = tirsolek.scheme(1200, "II", 1.0, points=5, **keywords)
    assert got.keys() == want.keys() and got["edition"] == want["edition"]
    assert_same_record(got, want)


def test_the_schemes_refusals_are_the_tools(tool):
    for keywords, words in ((dict(points=1), ["--points", "1"]), (dict(edition="z1.5"), ["--edition", "z1.5"])):
        want = tool_refusal(tool, "scheme", "--lot-size", 1200, "--level", "II", "--aql", "1.0", *words)
        with pytest.raises(ValueError) as refused:
            tirsolek.scheme(1200, "II", 1.0, **keywords)
        assert str(refused.value).split(" (here")[0] == re.sub(r"^--", "", want).split(" (here")[0]


@pytest.mark.parametrize("title", ["Lot 7 <incoming>", "Prüfplan ü & ß"])
def test_a_reports_title_is_the_tools(tool, tmp_path, title):
    theirs = tmp_path / "theirs.html"
    out = run_tool(tool, "report", *map(str, PLAN), "--title", title, "--html", str(theirs))
    assert out.returncode == 0, out.stderr
    page = DoublePlan(*PLAN).report_html(tmp_path / "mine.html", title=title)

    def without_record(text):
        start = text.index('<section class="record"')
        return text[:start] + text[text.index("</section>\n", start) + len("</section>\n"):]
    assert without_record(page) == without_record(theirs.read_text(encoding="utf-8"))


def test_a_reports_title_is_refused_as_the_tool_refuses_it(tool, tmp_path):
    want = tool_refusal(tool, "report", *PLAN, "--title", "a\x01b", "--html", str(tmp_path / "x.html"))
    with pytest.raises(ValueError) as refused:
        DoublePlan(*PLAN).report_html(tmp_path / "mine.html", title="a\x01b")
    assert str(refused.value) == re.sub(r"^--", "", want)
    assert not (tmp_path / "mine.html").exists()


LOT_CALLS = [
    ("oc", lambda m: DoublePlan(*PLAN).oc([1], model=m)),
    ("oc's grid", lambda m: DoublePlan(*PLAN).oc(model=m)),
    ("aoql", lambda m: DoublePlan(*PLAN).aoql(m)),
    ("max_asn", lambda m: DoublePlan(*PLAN).max_asn(m)),
    ("assess", lambda m: DoublePlan(*PLAN).assess(aql=0.01, ltpd=0.08, model=m)),
]


@pytest.mark.parametrize("model, option", [(Model.lot(100), "--lot"), (Model.binomial(rectify=100), "--rectify")],
                         ids=["lot", "rectify"])
@pytest.mark.parametrize("name, call", LOT_CALLS, ids=[c[0] for c in LOT_CALLS])
def test_a_lot_smaller_than_the_samples_is_refused_alike(tool, name, call, model, option):
    out = run_tool(tool, "oc", *map(str, PLAN), option, "100")
    assert out.returncode == 2, out.stdout
    want = out.stderr.splitlines()[0].removeprefix("probacc2: --")
    with pytest.raises(ValueError) as refused:
        call(model)
    assert str(refused.value) == want


# ---- switch ----------------------------------------------------------------

SWITCH_OPTIONS = [  # keywords, the tool's options
    (dict(), []),
    (dict(start="tightened", edition="105e"), ["--start", "tightened", "--edition", "105e"]),
    (dict(start="reduced"), ["--start", "reduced"]),
    (dict(edition="iso1999", authority_approves=True), ["--edition", "iso1999", "--authority-approves"]),
    (dict(limit_number=2, authority_approves=True), ["--limit-number", "2", "--authority-approves"]),
]


@pytest.mark.parametrize("keywords, options", SWITCH_OPTIONS, ids=lambda x: str(x))
def test_switch_is_the_tools_record(tool, keywords, options):
    rng = np.random.default_rng(26)
    for trial in range(6):
        results = [bool(a) for a in rng.random(int(rng.integers(1, 60))) < 0.85]
        csv = "lot,result\n" + "".join(f"{i + 1},{'accepted' if a else 'rejected'}\n" for i, a in enumerate(results))
        out = run_tool(tool, "switch", *options, "--json", "-", input_text=csv)
        assert out.returncode == 0, out.stderr
        assert_same_record(tirsolek.switch(results, **keywords), json.loads(out.stdout))


def test_switch_judges_counts_by_the_cells_plans(tool):
    lots = [[0], [1, 1], [2, 2], [3], [0], [1, 3], [1, 0]]
    csv = "lot,x1,x2\n" + "".join(f"{i + 1}," + ",".join(map(str, c)) + "\n" for i, c in enumerate(lots))
    out = run_tool(tool, "switch", "--standard", "1200:II:1.0", "--json", "-", input_text=csv)
    assert out.returncode == 0, out.stderr
    assert_same_record(tirsolek.switch(lots, standard="1200:II:1.0"), json.loads(out.stdout))
    # A count the plan in force cannot hold is refused, naming the lot.
    with pytest.raises(ValueError, match=r"^line 7 \(lot 7\): 2 defectives in the first sample of Table III-B"):
        tirsolek.switch(lots[:6] + [[2, 0]], standard="1200:II:1.0")
    with pytest.raises(ValueError, match=r"^lot 2: a lot is True"):
        tirsolek.switch([True, "accepted"])


@pytest.mark.parametrize("keywords, options", [
    (dict(start="sideways"), ["--start", "sideways"]),
    (dict(edition="z1.5"), ["--edition", "z1.5"]),
    (dict(edition="iso1999", limit_number=2), ["--edition", "iso1999", "--limit-number", "2"]),
], ids=["start", "edition", "limit number under iso1999"])
def test_switch_refuses_as_the_tool(tool, keywords, options):
    out = run_tool(tool, "switch", *options, "-", input_text="lot,result\n1,accepted\n")
    assert out.returncode == 1, out.stdout
    with pytest.raises(ValueError) as refused:
        tirsolek.switch([True], **keywords)
    # The tool's message, an option's word opening it replaced by the keyword.
    want = out.stderr.splitlines()[0].removeprefix("probacc2: ")
    want = re.sub(r"^--([a-z-]+) ", lambda m: m.group(1).replace("-", "_") + " ", want)
    assert str(refused.value) == want
