"""A plan's curves (OC, ASN, AOQ, ATI) drawn with matplotlib, an optional
dependency: the values of plan.oc on the tool's grid, the words (title,
axis labels) and the refusals of the tool's own picture of the curve."""
from __future__ import annotations

import html
import re
from typing import TYPE_CHECKING, Any, Dict

import numpy as np

if TYPE_CHECKING:
    from .plans import DoublePlan, Model

#: The measure each curve shows.
CURVE_MEASURE = {"oc": "pa", "asn": "asn", "aoq": "aoq", "ati": "ati"}

_WORDS = re.compile(r'<text class="(plot-title|x-label|y-label)"[^>]*>([^<]*)</text>')


def picture_words(svg: str) -> Dict[str, str]:
    """The title and the axis labels of the tool's picture of a curve."""
    return {kind: html.unescape(text) for kind, text in _WORDS.findall(svg)}


def plot_curve(plan: "DoublePlan", curve: str, model: "Model", points: Any, x_max: Any, ax: Any, module: Any,
               style: Dict[str, Any]) -> Any:
    from .plans import _grid, _model, _session, _tirsolek

    if not isinstance(curve, str) or curve not in CURVE_MEASURE:
        raise ValueError(f"curve must be oc, asn, aoq or ati, not {curve!r}")
    try:
        import matplotlib.pyplot as plt
    except ImportError:
        raise ImportError("plan.plot needs matplotlib (Debian's python3-matplotlib); "
                          "plan.plot_svg draws the tool's SVG picture without it") from None
    model = _model(model)
    # The tool's picture of the same curve: its words, and its refusal of a
    # curve the model cannot draw (AOQ or ATI without a lot size).
    fields = dict(plan._fields(), **model._request(), **_grid(points, x_max), curve=curve, svg="picture")
    words = picture_words(_tirsolek.oc_picture(_session(module), fields))
    oc = plan.oc(model=model, points=points, x_max=x_max, module=module)
    x = oc[oc.quality]
    y = oc[CURVE_MEASURE[curve]]
    if ax is None:
        _, ax = plt.subplots()
    style.setdefault("label", repr(plan))
    ax.plot(x, y, **style)
    ax.set_xlabel(words.get("x-label", oc.quality))
    ax.set_ylabel(words.get("y-label", curve))
    if not ax.get_title():
        ax.set_title(words.get("plot-title", ""))
    ax.set_xlim(float(np.min(x)), float(np.max(x)))
    if curve == "oc":
        ax.set_ylim(0.0, 1.02)
    ax.grid(True, color="#dddddd")
    return ax
