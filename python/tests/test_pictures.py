"""plan.plot with matplotlib (the values of plan.oc, the words of the tool's
own picture of the curve) and what a notebook shows: _repr_html_ of plans
and OC tables."""
import re
import sys

import numpy as np
import pytest

from conftest import run_tool
from tirsolek import BINOMIAL, DoublePlan, Model, SinglePlan

matplotlib = pytest.importorskip("matplotlib", reason="matplotlib is not installed (python3-matplotlib)")
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

PLAN = DoublePlan(1, 4, 4, 50, 100)

CURVES = [
    ("oc", BINOMIAL, [], "pa"),
    ("asn", BINOMIAL, [], "asn"),
    ("aoq", Model.lot(2000), ["--lot", "2000"], "aoq"),
    ("ati", Model.binomial(rectify=1000), ["--rectify", "1000"], "ati"),
]


def tool_words(tool, tmp_path, curve, options):
    svg = tmp_path / "curve.svg"
    out = run_tool(tool, "oc", "1", "4", "4", "50", "100", "--curve", curve, "--svg", str(svg), *options)
    assert out.returncode == 0, out.stderr
    text = svg.read_text()
    return {k: v.replace("&apos;", "'") for k, v in re.findall(r'class="(plot-title|x-label|y-label)"[^>]*>([^<]*)<', text)}


@pytest.mark.parametrize("curve,model,options,measure", CURVES, ids=[c[0] for c in CURVES])
def test_plot_draws_the_measure_with_the_words_of_the_tools_picture(curve, model, options, measure, tool, tmp_path):
    ax = PLAN.plot(curve, model=model, points=11)
    try:
        (line,) = ax.get_lines()
        oc = PLAN.oc(model=model, points=11)
        x, y = line.get_data()
        assert np.array_equal(x, oc[oc.quality]) and np.array_equal(np.asarray(y).view(np.uint64),
                                                                    oc[measure].view(np.uint64))
        words = tool_words(tool, tmp_path, curve, options)
        assert (ax.get_title(), ax.get_xlabel(), ax.get_ylabel()) == (
            words["plot-title"], words["x-label"], words["y-label"])
        assert line.get_label() == "DoublePlan(1, 4, 4, 50, 100)"
    finally:
        plt.close(ax.figure)


def test_plot_draws_into_the_axes_given_with_the_style_given():
    fig, ax = plt.subplots()
    try:
        ax.set_title("two plans")
        assert PLAN.plot(ax=ax, color="red", label="first") is ax
        assert DoublePlan(0, 4, 3, 69, 69).plot(ax=ax) is ax
        lines = ax.get_lines()
        assert [l.get_label() for l in lines] == ["first", "DoublePlan(0, 4, 3, 69, 69)"]
        assert lines[0].get_color() == "red" and ax.get_title() == "two plans"
    finally:
        plt.close(fig)


@pytest.mark.parametrize("curve,model,error,words", [
    ("ati", BINOMIAL, ValueError, "curve ati needs a lot size for rectifying inspection"),
    ("aoq", BINOMIAL, ValueError, "curve aoq needs a lot size"),
    ("pa", BINOMIAL, ValueError, "curve must be oc, asn, aoq or ati, not 'pa'"),
    (None, BINOMIAL, ValueError, "curve must be oc, asn, aoq or ati"),
])
def test_plot_refuses_a_curve_as_the_tool_does(curve, model, error, words):
    before = plt.get_fignums()
    with pytest.raises(error, match=words):
        PLAN.plot(curve, model=model)
    assert plt.get_fignums() == before  # no figure left behind


def test_without_matplotlib_plot_says_what_to_install(monkeypatch):
    monkeypatch.setitem(sys.modules, "matplotlib.pyplot", None)
    with pytest.raises(ImportError, match="python3-matplotlib"):
        PLAN.plot()


# ---- notebooks ------------------------------------------------------------

def test_a_double_plans_html_has_its_stages_and_the_tools_oc_picture():
    page = PLAN._repr_html_()
    rows = re.findall(r"<tr>(.*?)</tr>", page)
    assert re.findall(r"<td>([^<]*)</td>", rows[1]) == ["first", "50", "50", "1", "4"]
    assert re.findall(r"<td>([^<]*)</td>", rows[2]) == ["second", "100", "150", "4", "5"]
    assert page.count("<svg") == 1 and "OC curve of the plan c1 = 1, r1 = 4, c2 = 4, n1 = 50, n2 = 100" in page
    assert "<?xml" not in page


def test_a_single_plans_html():
    cells = re.findall(r"<td>([^<]*)</td>", SinglePlan(90, 2)._repr_html_())
    assert cells == ["90", "2", "3"]


@pytest.mark.parametrize("points,shown", [(5, 5), (30, 30), (100, 31)])
def test_an_oc_tables_html_shows_its_rows_or_both_ends(points, shown):
    oc = PLAN.oc(points=points)
    page = oc._repr_html_()
    rows = re.findall(r"<tr>(.*?)</tr>", page)[1:]
    assert len(rows) == shown and f"{points} qualities, binomial model" in page
    first = re.findall(r"<td>([^<]*)</td>", rows[0])
    assert first[:2] == ["0", "1"]
    last = re.findall(r"<td>([^<]*)</td>", rows[-1])
    assert float(last[1]) == pytest.approx(oc.pa[-1], rel=1e-5)
    assert ("…" in page) == (points > 30)


def test_refused_qualities_are_empty_cells():
    cells = re.findall(r"<td>([^<]*)</td>", PLAN.oc([None])._repr_html_())
    assert cells[0] == "" and cells[1] == ""


def test_a_designs_html_has_the_search_its_points_and_the_plan():
    from tirsolek import design
    found = design(aql=0.01, ltpd=0.05)
    assert isinstance(found, dict) and found["plan"] == DoublePlan(0, 4, 3, 69, 69)
    page = found._repr_html_()
    rows = [re.findall(r"<td>([^<]*)</td>", r) for r in re.findall(r"<tr>(.*?)</tr>", page)]
    assert ["AQL", "0.01", "0.951981", "0.048019", "0.05", "met"] in rows
    assert ["LTPD", "0.05", "0.094927", "0.094927", "0.1", "met"] in rows
    assert "DoublePlan(0, 4, 3, 69, 69)" in page and page.count("<svg") == 1
    assert page.startswith("<div><p>found: c1 &lt; c2 &lt;= 25")
    none = design(aql=0.01, ltpd=0.012, max_c=2)
    assert none["found"] is False and none._repr_html_().startswith("<div><p>no plan found: ")
