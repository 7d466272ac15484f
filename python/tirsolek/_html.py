"""What a notebook shows for a plan and an OC table: HTML tables, and for a
double plan the tool's SVG picture of its OC curve."""
from __future__ import annotations

import html
from typing import TYPE_CHECKING

import numpy as np

if TYPE_CHECKING:
    from .plans import OC, Design, DoublePlan, SinglePlan

#: Rows of an OC table shown before the rest is left out.
SHOWN_ROWS = 30


def _table(head: list, rows: list) -> str:
    cells = "".join(f"<th>{html.escape(str(h))}</th>" for h in head)
    body = "".join("<tr>" + "".join(f"<td>{html.escape(str(c))}</td>" for c in r) + "</tr>" for r in rows)
    return f"<table><thead><tr>{cells}</tr></thead><tbody>{body}</tbody></table>"


def double_plan_html(plan: "DoublePlan") -> str:
    from .plans import BINOMIAL, DEFAULT_POINTS, _grid, _session, _tirsolek

    stages = _table(["stage", "sample size", "cumulative sample size", "acceptance number", "rejection number"],
                    [["first", plan.n1, plan.n1, plan.c1, plan.r1],
                     ["second", plan.n2, plan.n1 + plan.n2, plan.c2, plan.c2 + 1]])
    fields = dict(plan._fields(), **BINOMIAL._request(), **_grid(DEFAULT_POINTS, 0), curve="oc", svg="picture")
    svg = _tirsolek.oc_picture(_session(None), fields)
    svg = svg[svg.index("<svg"):] if "<svg" in svg else svg
    return (f"<div><p><b>{html.escape(repr(plan))}</b></p>{stages}"
            f'<div style="max-width:560px">{svg}</div></div>')


def single_plan_html(plan: "SinglePlan") -> str:
    return (f"<div><p><b>{html.escape(repr(plan))}</b></p>"
            + _table(["sample size", "acceptance number", "rejection number"], [[plan.n, plan.c, plan.c + 1]])
            + "</div>")


def _number(v: float) -> str:
    return "" if np.isnan(v) else f"{v:.6g}"


def oc_html(oc: "OC") -> str:
    names = oc.keys()
    columns = [np.ravel(oc[n]) for n in names]
    count = columns[0].size
    shown = range(count) if count <= SHOWN_ROWS else list(range(SHOWN_ROWS // 2)) + list(
        range(count - SHOWN_ROWS // 2, count))
    rows = []
    for i, r in enumerate(shown):
        if count > SHOWN_ROWS and i == SHOWN_ROWS // 2:
            rows.append(["…"] * len(names))
        rows.append([_number(float(c[r])) for c in columns])
    return f"<div>{_table(names, rows)}<p>{count} qualities, {oc.model.model} model</p></div>"


def design_html(design: "Design") -> str:
    found = design.get("plan")
    head = (f"<p>{'found' if found is not None else 'no plan found'}"
            f"{'' if design.get('complete') else ' (the search did not finish)'}: "
            f"{html.escape(str(design.get('searched', '')))}</p>")
    points = [[name.upper(), _number(point["p"]), _number(point["pa"]), _number(point["risk"]),
               _number(point["at_most"]), "met" if point["met"] else "not met"]
              for name in ("aql", "ltpd") if isinstance(point := design.get(name), dict)]
    table = _table(["point", "quality", "P(accept)", "risk", "allowed", "verdict"], points) if points else ""
    plan = double_plan_html(found) if found is not None else ""
    return f"<div>{head}{table}{plan}</div>"
