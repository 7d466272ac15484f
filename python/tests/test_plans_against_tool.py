"""The plan analysis against the tool's JSON on a table of plans and
models: every measure, risk point, AOQL, assessment, design and comparison
bit for bit, names as the tool names them, and the same SVG picture."""
import json
import math

import numpy as np
import pytest

import tirsolek
from tirsolek import DoublePlan, Model, SinglePlan
from conftest import run_tool

PLANS = [(1, 4, 4, 50, 100), (0, 2, 1, 5, 5), (2, 5, 6, 80, 160), (0, 3, 2, 20, 40), (3, 7, 8, 125, 250)]
MODELS = [  # the model, and the tool's options for it
    (Model.binomial(), []),
    (Model.binomial(rectify=2000), ["--rectify", "2000"]),
    (Model.lot(1000), ["--lot", "1000"]),
    (Model.lot(400, second_sample="remaining"), ["--lot", "400", "--second-sample", "remaining"]),
]


def tool_json(tool, *args):
    out = run_tool(tool, *[str(a) for a in args])
    assert out.returncode in (0, 5), out.stderr
    return json.loads(out.stdout)


def same(got, want, where=""):
    """want (the tool's JSON) holds nothing that got lacks or differs from,
    numbers compared by their bits."""
    if isinstance(want, dict):
        for k, v in want.items():
            assert k in got, f"{where}.{k} missing"
            same(got[k], v, f"{where}.{k}")
    elif isinstance(want, list):
        assert len(got) == len(want), where
        for i, (g, w) in enumerate(zip(got, want)):
            same(g, w, f"{where}[{i}]")
    elif isinstance(want, bool) or want is None or isinstance(want, str):
        assert got == want or (want is None and isinstance(got, float) and math.isnan(got)), \
            f"{where}: {got!r} != {want!r}"
    else:
        assert np.float64(got).view(np.uint64) == np.float64(want).view(np.uint64), f"{where}: {got!r} != {want!r}"


def curve_rows(oc):
    keys = [k for k in oc.keys() if k not in ("aoq", "ati") or not np.isnan(oc["aoq"]).all()]
    return [{k: float(oc[k][i]) for k in keys} for i in range(len(oc.pa))]


@pytest.mark.parametrize("plan", PLANS, ids=lambda p: ",".join(map(str, p)))
@pytest.mark.parametrize("model, options", MODELS, ids=["binomial", "rectify", "lot", "remaining"])
def test_oc_risk_points_and_aoql(tool, plan, model, options):
    want = tool_json(tool, "oc", *plan, "--points", 7, "--json", "--no-svg", *options)
    p = DoublePlan(*plan)
    same(curve_rows(p.oc(points=7, model=model)), want["curve"], "curve")
    same(p.risk_points(model=model), want["risk_points"], "risk_points")
    same(p.aoql(model), want["aoql"], "aoql")


@pytest.mark.parametrize("plan", PLANS, ids=lambda p: ",".join(map(str, p)))
@pytest.mark.parametrize("model, options", [MODELS[0], MODELS[2], MODELS[3]], ids=["binomial", "lot", "remaining"])
def test_assess(tool, plan, model, options):
    want = tool_json(tool, "assess", *plan, "--aql", 0.01, "--ltpd", 0.08, "--alpha", 0.05, "--beta", 0.1,
                     "--json", *options)
    got = DoublePlan(*plan).assess(aql=0.01, ltpd=0.08, model=model)
    for k in ("aql", "ltpd", "met", "aoql"):
        same(got[k], want[k], k)


DESIGNS = [  # keywords, the tool's options
    (dict(aql=0.01, ltpd=0.05), []),
    (dict(aql=0.02, ltpd=0.1, n2="double", minimise="asn-ltpd"), ["--n2", "double", "--minimise", "asn-ltpd"]),
    (dict(aql=0.01, ltpd=0.06, r1_free=True, minimise="asn-max"), ["--r1", "free", "--minimise", "asn-max"]),
    (dict(aql=0.01, ltpd=0.08, model=Model.lot(2000)), ["--lot", "2000"]),
    (dict(aql=0.01, ltpd=0.08, model=Model.lot(400, second_sample="remaining")),
     ["--lot", "400", "--second-sample", "remaining"]),
]


ATI_DESIGNS = [  # keywords, the tool's options
    (dict(process_average=0.005, ltpd=0.05, model=Model.binomial(rectify=1000)),
     ["--process-average", 0.005, "--ltpd", 0.05, "--rectify", 1000]),
    (dict(process_average=0.01, aoql_limit=0.02, model=Model.lot(1000), n2="free"),
     ["--process-average", 0.01, "--aoql-limit", 0.02, "--lot", 1000, "--n2", "free"]),
    (dict(process_average=0.01, ltpd=0.08, model=Model.lot(500, second_sample="remaining")),
     ["--process-average", 0.01, "--ltpd", 0.08, "--lot", 500, "--second-sample", "remaining"]),
]


@pytest.mark.parametrize("keywords, options", ATI_DESIGNS, ids=lambda x: str(x))
def test_design_ati(tool, keywords, options):
    want = tool_json(tool, "design", "--json", *options)
    got = tirsolek.design_ati(**keywords)
    assert got["found"] and want["found"]
    assert got["plan"].as_dict() == want["plan"]
    for k in ("at_average", "constraint", "aoql", "evaluations", "complete"):
        same(got[k], want[k], k)
    for k in ("n", "c", "ati", "pa", "constraint"):
        same(got["single"][k], want["single"][k], "single." + k)


@pytest.mark.parametrize("keywords, options", DESIGNS, ids=lambda x: str(x))
def test_design(tool, keywords, options):
    want = tool_json(tool, "design", "--aql", keywords["aql"], "--ltpd", keywords["ltpd"], "--json", *options)
    got = tirsolek.design(**keywords)
    assert got["found"] and want["found"]
    assert got["plan"].as_dict() == want["plan"]
    for k in ("aql", "ltpd", "asn_max", "aoql", "asn_saving", "evaluations", "complete"):
        same(got[k], want[k], k)
    same({k: v for k, v in got["single"].items() if k != "plan"}, want["single"], "single")


def test_compare(tool):
    want = tool_json(tool, "compare", "1,4,4,50,100", "90,2", "2,5,6,80,160", "--points", 9, "--json", "--no-svg",
                     "--rectify", 1500)
    got = tirsolek.compare([DoublePlan(1, 4, 4, 50, 100), SinglePlan(90, 2), DoublePlan(2, 5, 6, 80, 160)],
                           points=9, model=Model.binomial(rectify=1500))
    assert got["quality"] == want["quality"] and len(got["plans"]) == len(want["plans"])
    for g, w in zip(got["plans"], want["plans"]):
        assert g["kind"] == w["kind"] and g["plan"].as_dict() == w["plan"]
        same(g["risk_points"], w["risk_points"], "risk_points")
        same(g["aoql"], w["aoql"], "aoql")
        same(curve_rows(g["curve"]), w["curve"], "curve")


@pytest.mark.parametrize("curve, options, model", [("oc", [], Model.binomial()),
                                                    ("asn", ["--lot", "1000"], Model.lot(1000)),
                                                    ("aoq", ["--rectify", "800"], Model.binomial(rectify=800)),
                                                    ("ati", ["--lot", "200", "--second-sample", "remaining"],
                                                     Model.lot(200, second_sample="remaining"))])
def test_plot_svg_is_the_tools_picture(tool, tmp_path, curve, options, model):
    mine, theirs = tmp_path / "mine.svg", tmp_path / "theirs.svg"
    out = run_tool(tool, "oc", "1", "4", "4", "50", "100", "--curve", curve, "--svg", str(theirs), *options)
    assert out.returncode == 0, out.stderr
    DoublePlan(1, 4, 4, 50, 100).plot_svg(mine, curve=curve, model=model)
    assert mine.read_bytes() == theirs.read_bytes()


def test_refused_plans_and_values():
    with pytest.raises(ValueError, match=r"argument 2 \(r1\) refused: the rejection number"):
        DoublePlan(1, 2, 4, 50, 100).oc([0.01])
    # A fraction is read by its whole part, as the module reads it.
    assert DoublePlan(1, 4, 4, 50.5, 100) == DoublePlan(1, 4, 4, 50, 100)
    with pytest.raises(ValueError, match=r"argument 4 \(n1\) refused"):
        DoublePlan(1, 4, 4, -50, 100)
    with pytest.raises(TypeError):
        DoublePlan("a", 4, 4, 50, 100)
    with pytest.raises(ValueError, match="p must not exceed 1"):
        DoublePlan(1, 4, 4, 50, 100).oc([0.5, 2.0], errors="raise")
    assert np.isnan(DoublePlan(1, 4, 4, 50, 100).oc([0.5, 2.0]).pa[1])
    assert DoublePlan(1, 4, 4, 50, 100).aoql() is None
    with pytest.raises(ValueError):
        tirsolek.design(aql=0.01, ltpd=0.05, n2="triple")


def test_oc_keeps_the_shape_and_gives_a_frame():
    pd = pytest.importorskip("pandas")
    oc = DoublePlan(1, 4, 4, 50, 100).oc(np.array([[0.01, 0.02], [0.03, 0.04]]), model=Model.binomial(rectify=1000))
    assert oc.pa.shape == (2, 2) and oc.aoq.shape == (2, 2)
    assert oc.pa[0, 1] == tirsolek.probacc2(1, 4, 4, 50, 100, 0.02)
    frame = oc.to_frame()
    assert list(frame.columns) == ["p", "pa", "pa1", "pa2", "p2", "pr1", "asn", "asn_curtailed", "aoq", "ati"]
    assert isinstance(frame, pd.DataFrame) and len(frame) == 4


@pytest.mark.parametrize("keywords, options", [
    (dict(), []),
    (dict(aql=0.01, ltpd=0.08, model=Model.lot(2000)), ["--aql", "0.01", "--ltpd", "0.08", "--lot", "2000"]),
    (dict(model=Model.binomial(rectify=1200), digits=4, points=11), ["--rectify", "1200", "--digits", "4",
                                                                     "--points", "11"]),
    (dict(aql=0.01, ltpd=0.08, model=Model.lot(300, second_sample="remaining")),
     ["--aql", "0.01", "--ltpd", "0.08", "--lot", "300", "--second-sample", "remaining"]),
], ids=["plain", "assessed-lot", "rectify-digits", "assessed-remaining"])
def test_report_html_is_the_tools_page(tool, tmp_path, keywords, options):
    mine, theirs = tmp_path / "mine.html", tmp_path / "theirs.html"
    out = run_tool(tool, "report", "1", "4", "4", "50", "100", "--html", str(theirs), *options)
    assert out.returncode == 0, out.stderr
    DoublePlan(1, 4, 4, 50, 100).report_html(mine, **keywords)

    # The record (when, by which tool, from which command line) is the
    # tool's own; the rest of the page is the same, byte for byte.
    def without_record(page):
        start = page.index(b'<section class="record"')
        return page[:start] + page[page.index(b"</section>\n", start) + len(b"</section>\n"):]
    assert without_record(mine.read_bytes()) == without_record(theirs.read_bytes())


def test_design_ati_through_design_and_its_budget(tool):
    # design(process_average=...) is the least-ATI design; with too few calls
    # the tool exits 6 with the best plan found, and the record says
    # complete False with the same plan.
    keywords = dict(process_average=0.01, ltpd=0.08, model=Model.lot(500))
    assert tirsolek.design(**keywords) == tirsolek.design_ati(**keywords)
    assert tirsolek.design(minimise="ati", **keywords)["plan"] == tirsolek.design_ati(**keywords)["plan"]
    out = run_tool(tool, "design", "--process-average", "0.01", "--ltpd", "0.08", "--lot", "500", "--max-calls", "40",
                   "--json")
    assert out.returncode == 6, out.stderr
    want = json.loads(out.stdout)
    got = tirsolek.design(max_calls=40, **keywords)
    assert want["complete"] is False and got["complete"] is False and got["found"]
    assert got["plan"].as_dict() == want["plan"]
    for k in ("at_average", "constraint", "evaluations"):
        same(got[k], want[k], k)
    for bad in (dict(aql=0.01, **keywords), dict(minimise="asn-aql", **keywords),
                dict(aql=0.01, ltpd=0.05, aoql_limit=0.02), dict(minimise="ati", ltpd=0.05, model=Model.lot(500))):
        with pytest.raises(ValueError):
            tirsolek.design(**bad)


def record_rows(page):
    start = page.index('<table class="facts" id="record-facts">')
    rows = page[start:page.index("</table>", start)].split("\n")
    return {r.split("</th>")[0].split(">")[-1]: r.split("<td>")[1].split("</td>")[0] for r in rows if "<th" in r}


def test_report_record_states_date_package_and_module(tool, tmp_path, monkeypatch):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", "1700000000")
    theirs = tmp_path / "theirs.html"
    out = run_tool(tool, "report", "1", "4", "4", "50", "100", "--lot", "1000", "--second-sample", "remaining",
                   "--html", str(theirs))
    assert out.returncode == 0, out.stderr
    want = record_rows(theirs.read_text(encoding="utf-8"))
    got = record_rows(DoublePlan(1, 4, 4, 50, 100).report_html(
        tmp_path / "mine.html", model=Model.lot(1000, second_sample="remaining")))
    for fact in ("Date and time (UTC)", "Module release", "Module build"):
        assert got[fact] == want[fact], fact
    assert got["Date and time (UTC)"].startswith("2023-11-14T22:13:20Z (fixed by SOURCE_DATE_EPOCH")
    assert got["Tool"] == "tirsolek Python package " + tirsolek.__version__
    info = tirsolek.module_info()
    assert info.release in got["Module release"] and info.platform in got["Module build"]
    # Without it, the time of the run.
    monkeypatch.delenv("SOURCE_DATE_EPOCH")
    import datetime
    now = datetime.datetime.now(datetime.timezone.utc)
    page = DoublePlan(1, 4, 4, 50, 100).report_html(tmp_path / "now.html")
    stated = datetime.datetime.strptime(record_rows(page)["Date and time (UTC)"], "%Y-%m-%dT%H:%M:%SZ")
    assert abs(stated.replace(tzinfo=datetime.timezone.utc) - now) < datetime.timedelta(minutes=5)
