"""The plan analysis of the probacc2 tool as Python objects: double and
single sampling plans, the sampling model, the measures over lot quality
(pa, pa1, pa2, p2, pr1, asn, asn_curtailed, aoq, ati), the risk points, the
AOQL, an assessment against an AQL and an LTPD, the least-ASN and
least-ATI designs, a comparison, the report and the tool's SVG picture of a
curve. Every acceptance probability comes from the loaded module. Each
request is read by the tool's own readers (the plan's numbers by their
whole parts, as PROBACC2 takes them; every option in the tool's range, a
refusal in its words) and each record is the tool's (``probacc2
oc|assess|design|compare --json``), bit for bit.

>>> from tirsolek import DoublePlan, Model
>>> plan = DoublePlan(1, 4, 4, 50, 100)
>>> plan.oc([0.01, 0.05]).pa
array([0.9891725, 0.3184636])
>>> plan.aoql(Model.lot(1000))
{'aoql': 0.01903147056652886, 'D': 30, 'left': 0.019666505866664342, 'left_at': 31}
"""
from __future__ import annotations

import decimal
import math
import numbers
import os
from typing import Any, Dict, List, NamedTuple, Optional, Sequence, Tuple, Union, cast

import numpy as np

from . import _tirsolek

#: The points of the tool's table grid when none are asked for.
DEFAULT_POINTS = 21

#: The words of design's n2 and minimise, as the tool's --n2 and --minimise.
N2_WORDS = ("equal", "double", "free")
MINIMISE_WORDS = ("asn-aql", "asn-ltpd", "asn-max", "ati")

MEASURES = ("pa", "pa1", "pa2", "p2", "pr1", "asn", "asn_curtailed", "aoq", "aoq_left", "ati")


class Model(NamedTuple):
    """How the defectives in a sample are counted: ``Model.binomial()``
    (fraction defective p; ``rectify=L`` a lot size for rectifying
    inspection) or ``Model.lot(N)`` (D defectives in a lot of N). The
    lot-size model draws the second sample from the whole lot
    (``second_sample="whole"``, as PROBACC2 computes it) or from the N - n1
    items the first sample left (``"remaining"``, the tool's
    ``--second-sample remaining``); every measure follows it.

    >>> Model.lot(1000).quality
    'D'
    >>> Model.lot(100, second_sample="remaining").second_sample
    'remaining'
    """

    model: str = "binomial"
    N: Optional[float] = None
    rectify: Optional[float] = None
    second_sample: Optional[str] = None

    @staticmethod
    def binomial(rectify: Optional[float] = None) -> "Model":
        """The binomial model, with a lot size for rectifying inspection.

        >>> Model.binomial(rectify=500)
        Model(model='binomial', N=None, rectify=500.0, second_sample=None)
        """
        return Model("binomial", None, None if rectify is None else _count("rectify", rectify))

    @staticmethod
    def lot(N: float, second_sample: str = "whole") -> "Model":
        """The lot-size (hypergeometric) model for a lot of N items, the
        second sample drawn from the whole lot or from the remaining one.

        >>> Model.lot(1000)
        Model(model='lot-size', N=1000.0, rectify=None, second_sample='whole')
        """
        if not isinstance(second_sample, str):
            raise TypeError(f"second_sample must be \"whole\" or \"remaining\", not {type(second_sample).__name__}")
        return Model("lot-size", _count("lot", N), None, second_sample)

    @property
    def quality(self) -> str:
        """The name of the quality axis: "p" or "D"."""
        return "D" if self.model == "lot-size" else "p"

    def _request(self) -> Dict[str, Any]:
        """The model as a request's fields: lot and second_sample, or rectify."""
        if self.model == "lot-size":
            return {"lot": self.N, "second_sample": self.second_sample or "whole"}
        if self.second_sample not in (None, "whole"):
            raise ValueError("second_sample needs the lot-size model: Model.lot(N, second_sample=...)")
        return {} if not self.rectify else {"rectify": self.rectify}

    def _record(self) -> tuple:
        second = self.second_sample
        if self.model == "lot-size":
            second = second or "whole"
            if second not in ("whole", "remaining"):
                raise ValueError('second_sample takes "whole" or "remaining"')
            return (1, float(cast(float, self.N)), 0.0, second)
        if second not in (None, "whole"):
            raise ValueError("second_sample needs the lot-size model: Model.lot(N, second_sample=...)")
        return (0, 0.0, float(self.rectify or 0.0))


BINOMIAL = Model.binomial()


def _number(name: str, v: Any) -> Optional[float]:
    """A number of a request as the answers layer reads it: a float (an int
    beyond any double an infinity of its sign), or None for a missing value
    (None, any NaN, pandas.NA, a masked element). Text, bools and
    anything else that is not a real number raise TypeError naming it."""
    from . import _is_missing_scalar

    if _is_missing_scalar(v):
        return None
    if isinstance(v, (bool, np.bool_)) or not isinstance(v, (numbers.Real, decimal.Decimal)):
        raise TypeError(f"{name} must be a number, not {type(v).__name__}")
    try:
        x = float(v)
    except OverflowError:
        return math.inf if cast(float, v) > 0 else -math.inf  # an int or Decimal beyond any double
    return None if math.isnan(x) else x


def _count(name: str, v: Any) -> float:
    """A count option (points, digits, max_c, max_calls, lot, rectify) in
    its range, as the tool reads it."""
    return _tirsolek.read_count(name, _number(name, v))


def _model(model: Any) -> "Model":
    """The model, its fields read as the tool reads --lot, --rectify and
    --second-sample (a Model made directly, not by Model.lot or
    Model.binomial, is read here)."""
    if not isinstance(model, Model):
        raise TypeError(f"model must be a tirsolek.Model (Model.binomial() or Model.lot(N)), "
                        f"not {type(model).__name__}")
    if model.model == "lot-size":
        _count("lot", model.N)
        if model.second_sample not in (None, "whole", "remaining"):
            raise ValueError(f'second_sample takes "whole" or "remaining" (here {model.second_sample!r})')
    elif model.model == "binomial":
        if model.rectify is not None:
            _count("rectify", model.rectify)
        if model.second_sample not in (None, "whole"):
            raise ValueError("second_sample needs the lot-size model: Model.lot(N, second_sample=...)")
    else:
        raise ValueError(f'a model is "binomial" or "lot-size" (here {model.model!r})')
    return model


def _word(name: str, v: Any, words: Sequence[str]) -> str:
    if not isinstance(v, str) or v not in words:
        shown = ", ".join(f'"{w}"' for w in words[:-1]) + f' or "{words[-1]}"'
        raise ValueError(f"{name} must be {shown} (here {v!r})")
    return v


def _answer(session: Any, command: str, fields: Dict[str, Any]) -> Dict[str, Any]:
    """A command's record through the answers layer (the tool's --json
    record), or its refusal as ValueError in the tool's words."""
    record, refusal = _tirsolek.answer(session, command, fields)
    if refusal is not None:
        _tirsolek.raise_refusal(refusal)
    return record


def _grid(points: Any, x_max: Any) -> Dict[str, Any]:
    """points and x_max as a request's fields (x_max 0 or None: the tool's
    own range)."""
    fields: Dict[str, Any] = {"points": _number("points", points)}
    if x_max is not None and not (isinstance(x_max, (int, float)) and not isinstance(x_max, bool) and x_max == 0):
        fields["max"] = _number("x_max", x_max)
    return fields


class OC:
    """The measures of a plan over lot qualities, as arrays: ``oc.pa``,
    ``oc.asn``, ... and ``oc.p`` (or ``oc.D``); ``aoq`` and ``ati`` are
    NaN without a lot size. ``oc.status`` is the module's status at each
    quality (0 where evaluated; a refused quality has NaN measures, as
    :func:`tirsolek.probacc2` gives NaN there). ``oc.to_frame()`` gives a
    pandas DataFrame.

    >>> DoublePlan(1, 4, 4, 50, 100).oc([0.02]).asn
    array([74.64705248])
    """

    def __init__(self, model: Model, columns: Dict[str, np.ndarray], shape: tuple) -> None:
        self.model = model
        self.quality: str = model.quality
        self._columns = {model.quality: columns["x"].reshape(shape)}
        for m in MEASURES:
            self._columns[m] = columns[m].reshape(shape)
        status = columns.get("status")
        self.status: np.ndarray = (np.zeros(shape, dtype=np.int32) if status is None
                                   else np.asarray(status).reshape(shape))

    @classmethod
    def _of_rows(cls, model: Model, rows: List[Dict[str, Any]]) -> "OC":
        """The curve of a record's rows (its quality, then the measures; the
        ones a row lacks are NaN)."""
        def column(name: str) -> np.ndarray:
            return np.array([np.nan if r.get(name) is None else r[name] for r in rows], dtype=np.float64)

        columns = {m: column(m) for m in MEASURES}
        columns["x"] = column(model.quality)
        return cls(model, columns, (len(rows),))

    def __getattr__(self, name: str) -> np.ndarray:
        columns = self.__dict__.get("_columns", {})
        if name in columns:
            return columns[name]
        raise AttributeError(name)

    def __getitem__(self, name: str) -> np.ndarray:
        return self._columns[name]

    def _repr_html_(self) -> str:
        from ._html import oc_html
        return oc_html(self)

    def keys(self) -> List[str]:
        """The columns: the quality and the measures."""
        return list(self._columns)

    def __repr__(self) -> str:
        return f"OC({self.quality}={self._columns[self.quality]!r}, pa={self.pa!r})"

    def to_frame(self) -> Any:
        """The measures as a pandas DataFrame, one row a quality (aoq and ati
        only with a lot size), as the tool's ``oc --csv`` columns.

        >>> DoublePlan(1, 4, 4, 50, 100).oc([0.02]).to_frame().columns.tolist()  # doctest: +NORMALIZE_WHITESPACE
        ['p', 'pa', 'pa1', 'pa2', 'p2', 'pr1', 'asn', 'asn_curtailed']
        """
        import pandas as pd

        rectified = self.model._record()[1:3] != (0.0, 0.0)
        lot = self.model.model == "lot-size"
        names = [self.quality] + [m for m in MEASURES
                                  if (m not in ("aoq", "aoq_left", "ati") or rectified) and (m != "aoq_left" or lot)]
        return pd.DataFrame({n: np.ravel(self._columns[n]) for n in names})


def _session(module: Any):
    from . import module as default_module

    return (module or default_module())._session


class _Plan:
    """A plan is a value: its numbers are whole (ints), fixed when it is
    made, and two plans of the same numbers are equal."""

    _names: Tuple[str, ...]
    _values: Tuple[int, ...]
    standard: Optional[str] = None

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError(f"a {type(self).__name__} cannot be changed (its {name}); make another plan")

    def __delattr__(self, name: str) -> None:
        raise AttributeError(f"a {type(self).__name__} cannot be changed (its {name}); make another plan")

    def _hold(self, values: Tuple[int, ...]) -> None:
        object.__setattr__(self, "_values", values)
        for name, v in zip(self._names, values):
            object.__setattr__(self, name, v)

    def _fields(self) -> Dict[str, Any]:
        return dict(zip(self._names, self._values))

    def oc(self, x: Any = None, *, model: Model = BINOMIAL, points: int = DEFAULT_POINTS,
           x_max: float = 0, errors: str = "nan", module: Any = None) -> OC:
        """Every measure at the qualities x (p, or D in the lot-size model;
        any shape), or without x on the tool's grid of ``probacc2 oc``
        (``points`` values from 2 to 100000, from 0 to ``x_max``, chosen as
        the tool does when 0). A quality the module refuses (missing, NaN, p
        above 1, ...) has NaN measures and its status in ``oc.status``, as
        :func:`tirsolek.probacc2` gives NaN there; with ``errors="raise"``
        the first one raises ValueError in the tool's words.

        >>> DoublePlan(1, 4, 4, 50, 100).oc(points=3).p
        array([0.  , 0.05, 0.1 ])
        >>> DoublePlan(1, 4, 4, 50, 100).oc([0.02, None]).pa
        array([0.88596652,        nan])
        """
        from . import _as_float64

        model = _model(model)
        if errors not in ("nan", "raise"):
            raise ValueError('errors must be "nan" or "raise"')
        session = _session(module)
        if x is None:
            if isinstance(self, DoublePlan):
                fields = dict(self._fields(), **model._request(), **_grid(points, x_max), json=True)
                return OC._of_rows(model, _answer(session, "oc", fields)["curve"])
            grid = _grid(points, x_max)
            x = np.array(_tirsolek.single_plan_curve(list(self._values), model._record(), int(_count("points", points)),
                                                     grid.get("max", 0.0))["x"])
        xs = _as_float64(model.quality, x)
        columns = _tirsolek.plan_measures(session, list(self._values), model._record(), xs.ravel())
        if errors == "raise" and columns["refused_at"] >= 0:
            i = columns["refused_at"]
            index = tuple(int(k) for k in np.unravel_index(i, xs.shape)) if xs.shape else ()
            raise ValueError(f"element {index}: {columns['refusal']}")
        return OC(model, columns, xs.shape)

    def risk_points(self, *, model: Model = BINOMIAL, module: Any = None) -> List[Dict[str, Any]]:
        """The producer's (P(accept) = 0.95) and the consumer's (0.10) risk
        points, as the tool's ``oc --json`` gives them: ``target``, ``p`` (or
        ``D``) and ``pa``; where a point does not exist, None there and the
        reason under ``note``.

        >>> [r["p"] for r in DoublePlan(1, 4, 4, 50, 100).risk_points()]
        [0.015328316073281055, 0.07632220105034015]
        """
        model = _model(model)
        if isinstance(self, DoublePlan):
            fields = dict(self._fields(), **model._request(), points=2, json=True)
            return _answer(_session(module), "oc", fields)["risk_points"]
        return _tirsolek.single_plan_curve(list(self._values), model._record(), 2, 0.0)["risk_points"]

    def aoql(self, model: Model = BINOMIAL, *, module: Any = None) -> Optional[Dict[str, float]]:
        """The average outgoing quality limit under rectifying inspection and
        where it is reached (``aoql``, ``p`` or ``D``); None without a lot size.

        >>> DoublePlan(1, 4, 4, 50, 100).aoql(Model.binomial(rectify=1000))["aoql"] > 0
        True
        """
        return _tirsolek.plan_aoql(_session(module), list(self._values), _model(model)._record())


def _judged(plan: "_Plan", values: tuple, module: Any) -> Tuple[int, ...]:
    """The plan's numbers as the module takes them (their whole parts, as
    ints), or the module's refusal as ValueError; text and bools are
    TypeError."""
    fields = {n: _number(n, v) for n, v in zip(plan._names, values)}
    return tuple(int(v) for v in _tirsolek.judge_plan(_session(module), fields))


def _from_table(plan: "DoublePlan", reference: str) -> "DoublePlan":
    """The plan as taken from the standard's tables at reference
    (LOT:LEVEL:AQL[:INSPECTION]): its report shows the cell."""
    object.__setattr__(plan, "standard", reference)
    return plan


class DoublePlan(_Plan):
    """A double-sampling plan: a first sample of n1, accepted with at most c1
    defectives and rejected with r1 or more; otherwise a second sample of
    n2, accepted with at most c2 defectives in both samples together. The
    numbers are read as PROBACC2 reads them: the module judges them, and the
    plan holds their whole parts (``DoublePlan(1.5, 4, 4, 50, 100)`` is the
    plan c1 = 1, as ``probacc2(1.5, ...)`` computes it), as ints. A plan is
    a value: it cannot be changed once made, its repr is exact, and plans
    of the same numbers are equal.

    >>> plan = DoublePlan(1, 4, 4, 50, 100)
    >>> plan.assess(aql=0.01, ltpd=0.08)["met"]
    True
    >>> DoublePlan(1.5, 4, 4, 50, 100)
    DoublePlan(1, 4, 4, 50, 100)
    """

    _names = ("c1", "r1", "c2", "n1", "n2")
    c1: int
    r1: int
    c2: int
    n1: int
    n2: int

    def __init__(self, c1: float, r1: float, c2: float, n1: float, n2: float, *, module: Any = None) -> None:
        self._hold(_judged(self, (c1, r1, c2, n1, n2), module))
        # The table reference (LOT:LEVEL:AQL[:INSPECTION]) of a plan taken
        # from the standard's tables (None otherwise); its report shows the cell.
        object.__setattr__(self, "standard", None)

    def __repr__(self) -> str:
        return "DoublePlan(" + ", ".join(str(v) for v in self._values) + ")"

    def __eq__(self, other: object) -> bool:
        return isinstance(other, DoublePlan) and self._values == other._values

    def __hash__(self) -> int:
        return hash(("double",) + self._values)

    def as_dict(self) -> Dict[str, int]:
        """The plan as the tool's JSON writes it.

        >>> DoublePlan(1, 4, 4, 50, 100).as_dict()
        {'c1': 1, 'r1': 4, 'c2': 4, 'n1': 50, 'n2': 100}
        """
        return dict(zip(("c1", "r1", "c2", "n1", "n2"), self._values))

    def max_asn(self, model: Model = BINOMIAL) -> float:
        """The largest ASN over the quality axis (what ``design`` calls asn_max).

        >>> round(DoublePlan(0, 4, 3, 69, 69).max_asn(), 6)
        119.544829
        """
        return _tirsolek.plan_max_asn(list(self._values), _model(model)._record())

    def assess(self, aql: float, ltpd: float, *, alpha: float = 0.05, beta: float = 0.10,
               model: Model = BINOMIAL, module: Any = None) -> Dict[str, Any]:
        """Whether the plan meets P(accept) >= 1 - alpha at the AQL and
        P(accept) <= beta at the LTPD, as ``probacc2 assess --json``: ``aql``
        and ``ltpd`` (the measures there, ``risk``, ``at_most``, ``met``),
        ``met`` and ``aoql``, with ``plan``, the model's members and
        ``request`` (the points and limits as read); also ``asn_max``. The
        points and limits are fractions strictly between 0 and 1, read as
        the tool reads ``--aql``, ``--ltpd``, ``--alpha`` and ``--beta``.

        >>> DoublePlan(1, 4, 4, 50, 100).assess(aql=0.01, ltpd=0.08)["ltpd"]["risk"]
        0.08478927921367688
        """
        model = _model(model)
        fields = dict(self._fields(), **model._request(), aql=_number("aql", aql), ltpd=_number("ltpd", ltpd),
                      alpha=_number("alpha", alpha), beta=_number("beta", beta), json=True)
        out = _answer(_session(module), "assess", fields)
        out["asn_max"] = self.max_asn(model)
        return out

    def report_html(self, path: Any, *, model: Model = BINOMIAL, aql: Optional[float] = None,
                    ltpd: Optional[float] = None, alpha: float = 0.05, beta: float = 0.10,
                    points: int = DEFAULT_POINTS, x_max: float = 0, digits: int = 6, scheme: bool = False,
                    title: Optional[str] = None, module: Any = None) -> str:
        """Writes the tool's HTML report of the plan (``probacc2 report --html
        FILE``): the plan in words, its curves with the risk points (and the
        AOQL with a lot size), the assessment when ``aql`` and ``ltpd`` are
        given, and a table of values with ``digits`` significant digits;
        returns the page. Its record states the date and time in UTC (fixed
        by SOURCE_DATE_EPOCH when that is set, as the tool does), the
        package's version as the program that wrote it, the loaded module's
        release and build, and the equivalent probacc2 command. A plan from
        the standard's tables (``standard_plan(...)["double_plan"]``) shows
        its table, code letter and cell, as ``report --standard``; with
        ``scheme=True`` also the switching scheme of its cell (``--scheme``).
        ``title`` is the page's own title (``--title``; the plan's without it).

        >>> page = DoublePlan(1, 4, 4, 50, 100).report_html("/tmp/plan.html", aql=0.01, ltpd=0.08)  # doctest: +SKIP
        """
        model = _model(model)
        fields = dict(self._fields(), **model._request(), **_grid(points, x_max), digits=_number("digits", digits),
                      html=os.fspath(path) if isinstance(os.fspath(path), str) else os.fsdecode(path))
        if aql is not None or ltpd is not None:
            for name, v in (("aql", aql), ("ltpd", ltpd), ("alpha", alpha), ("beta", beta)):
                if v is not None:
                    fields[name] = _number(name, v)
        if scheme:
            fields["scheme"] = True
        if title is not None:
            if not isinstance(title, str):
                raise TypeError(f"title must be text, not {type(title).__name__}")
            fields["title"] = title
        page = _tirsolek.report_page(_session(module), fields, self.standard or "", _tirsolek.__version__)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(page)
        return page

    def plot_svg(self, path: Any, *, curve: str = "oc", model: Model = BINOMIAL, points: int = DEFAULT_POINTS,
                 x_max: float = 0, module: Any = None) -> str:
        """Writes the tool's SVG picture of a curve (``oc``, ``asn``, and with a
        lot size ``aoq`` or ``ati``) with its risk points marked, as
        ``probacc2 oc --curve KIND --svg FILE`` draws it; returns the SVG text.

        >>> svg = DoublePlan(1, 4, 4, 50, 100).plot_svg("/tmp/oc.svg")  # doctest: +SKIP
        """
        model = _model(model)
        if not isinstance(curve, str):
            raise TypeError(f"curve must be oc, asn, aoq or ati, not {type(curve).__name__}")
        fields = dict(self._fields(), **model._request(), **_grid(points, x_max), curve=curve, svg="picture")
        svg = _tirsolek.oc_picture(_session(module), fields)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(svg)
        return svg

    def plot(self, curve: str = "oc", *, model: Model = BINOMIAL, points: int = DEFAULT_POINTS, x_max: float = 0,
             ax: Any = None, module: Any = None, **style: Any) -> Any:
        """Draws a curve (``oc``, ``asn``, and with a lot size ``aoq`` or
        ``ati``) with matplotlib (an optional dependency) on the tool's grid
        of ``probacc2 oc``, with the words of its picture, into ``ax`` (a
        new figure's Axes by default); ``style`` goes to ``Axes.plot``
        (the label is the plan's repr). Returns the Axes.

        >>> ax = DoublePlan(1, 4, 4, 50, 100).plot("oc")  # doctest: +SKIP
        >>> ax.figure.savefig("oc.png")  # doctest: +SKIP
        """
        from ._plot import plot_curve
        return plot_curve(self, curve, model, points, x_max, ax, module, style)

    def _repr_html_(self) -> str:
        from ._html import double_plan_html
        return double_plan_html(self)


class SinglePlan(_Plan):
    """A single-sampling plan: a sample of n, accepted with at most c
    defectives (P(accept) from the kernels the module runs).

    >>> SinglePlan(90, 2).oc([0.01]).pa
    array([0.93805647])
    """

    _names = ("n", "c")
    n: int
    c: int

    def __init__(self, n: float, c: float, *, module: Any = None) -> None:
        self._hold(_judged(self, (n, c), module))

    def __repr__(self) -> str:
        return f"SinglePlan({self.n}, {self.c})"

    def _repr_html_(self) -> str:
        from ._html import single_plan_html
        return single_plan_html(self)

    def __eq__(self, other: object) -> bool:
        return isinstance(other, SinglePlan) and self._values == other._values

    def __hash__(self) -> int:
        return hash(("single",) + self._values)

    def as_dict(self) -> Dict[str, int]:
        """The plan as the tool's JSON writes it.

        >>> SinglePlan(90, 2).as_dict()
        {'n': 90, 'c': 2}
        """
        return {"n": self.n, "c": self.c}


def _design_fields(model: Any, n2: Any, r1_free: Any, max_c: Any, max_calls: Any,
                   **numbers: Any) -> Dict[str, Any]:
    """A design's request: the model, the words of n2 and r1, and the
    numbers given (None: not given, the tool's default)."""
    model = _model(model)
    if not isinstance(n2, str):
        raise TypeError(f"n2 must be one of {', '.join(N2_WORDS)}, not {type(n2).__name__}")
    fields: Dict[str, Any] = dict(model._request(), n2=n2, json=True)
    if r1_free:
        fields["r1"] = "free"
    for name, v in dict(numbers, max_c=max_c, max_calls=max_calls).items():
        if v is not None:
            fields[name] = _number(name, v)
    return fields


class Design(Dict[str, Any]):
    """The design's record, a dict as ``probacc2 design --json`` names its
    members; a notebook shows the plan found, its risk points and the
    search."""

    def _repr_html_(self) -> str:
        from ._html import design_html
        return design_html(self)


def _design_record(fields: Dict[str, Any], module: Any) -> Dict[str, Any]:
    """The design's record, its plans as DoublePlan and SinglePlan."""
    out = Design(_answer(_session(module), "design", fields))
    if out.get("plan") is not None:
        out["plan"] = DoublePlan(*(out["plan"][k] for k in DoublePlan._names), module=module)
    if out.get("single") is not None:
        out["single"]["plan"] = SinglePlan(out["single"]["n"], out["single"]["c"], module=module)
    return out


def design(aql: Optional[float] = None, ltpd: Optional[float] = None, *, alpha: Optional[float] = None,
           beta: Optional[float] = None, model: Model = BINOMIAL, n2: str = "equal", r1_free: bool = False,
           minimise: Optional[str] = None, max_c: Optional[float] = None, max_calls: Optional[int] = None,
           process_average: Optional[float] = None, aoql_limit: Optional[float] = None,
           module: Any = None) -> Dict[str, Any]:
    """The double plan with the least ASN meeting P(accept) >= 1 - alpha at
    the AQL and <= beta at the LTPD (alpha 0.05 and beta 0.10 unless
    given), searched as ``probacc2 design`` (``n2``: "equal", "double" or
    "free"; ``r1_free``; ``minimise``: "asn-aql" (the default), "asn-ltpd"
    or "asn-max"; ``max_c``, 25 unless given; ``max_calls``, from 1 to
    10^12), and the smallest single plan meeting both. The record is the
    tool's ``design --json``: ``found``, ``complete`` (False when
    ``max_calls`` ran out first: the plan is then the best found, not proven
    least, the tool's exit 6, and ``note`` says so), ``searched``, the
    model's members, ``request``, ``plan`` (a DoublePlan), ``aql``,
    ``ltpd``, ``asn_max``, ``aoql``, ``single`` (with a SinglePlan under
    ``plan``), ``asn_saving``, ``evaluations``.

    With ``process_average`` (or ``minimise="ati"``) the plan of least ATI
    instead, as ``probacc2 design --process-average``: see :func:`design_ati`
    (``ltpd`` with ``beta``, or ``aoql_limit``; no ``aql`` nor ``alpha``).

    >>> tirsolek.design(aql=0.01, ltpd=0.05)["plan"]
    DoublePlan(0, 4, 3, 69, 69)
    >>> tirsolek.design(process_average=0.005, ltpd=0.05, minimise="ati",
    ...                 model=Model.binomial(rectify=1000))["plan"]
    DoublePlan(0, 3, 2, 58, 58)
    """
    fields = _design_fields(model, n2, r1_free, max_c, max_calls, aql=aql, ltpd=ltpd, alpha=alpha, beta=beta,
                            process_average=process_average, aoql_limit=aoql_limit)
    if minimise is not None:
        if not isinstance(minimise, str):
            raise TypeError(f"minimise must be one of {', '.join(MINIMISE_WORDS)}, not {type(minimise).__name__}")
        fields["minimise"] = minimise
    return _design_record(fields, module)


def design_ati(process_average: float, *, model: Model, ltpd: Optional[float] = None,
               beta: Optional[float] = None, aoql_limit: Optional[float] = None, n2: str = "equal",
               r1_free: bool = False, max_c: Optional[float] = None, max_calls: Optional[int] = None,
               module: Any = None) -> Dict[str, Any]:
    """The double plan of least average total inspection (ATI) at the
    process average under rectifying inspection of the model's lots
    (``Model.lot(N)``, or ``Model.binomial(rectify=N)``), meeting one
    constraint: P(accept) <= ``beta`` (0.10 unless given) at the ``ltpd``,
    or the AOQL at most ``aoql_limit``; searched as ``probacc2 design
    --process-average``, with the single plan of least ATI meeting the same
    constraint. The record is the tool's ``design --json``: ``found``,
    ``complete``, ``plan`` (a DoublePlan), ``at_average`` (the measures at
    the process average), ``constraint`` (``measure``, ``value``,
    ``at_most``), ``aoql``, ``single`` (``n``, ``c``, ``ati``, ``pa``,
    ``constraint``, and a SinglePlan under ``plan``), ``evaluations``.

    >>> tirsolek.design_ati(0.005, ltpd=0.05, model=Model.binomial(rectify=1000))["plan"]
    DoublePlan(0, 3, 2, 58, 58)
    """
    if process_average is None:
        raise TypeError("the least-ATI design needs the process_average")
    fields = _design_fields(model, n2, r1_free, max_c, max_calls, process_average=process_average, ltpd=ltpd,
                            beta=beta, aoql_limit=aoql_limit)
    fields["minimise"] = "ati"
    return _design_record(fields, module)


def compare(plans: Sequence[Union[DoublePlan, SinglePlan, Sequence[float]]], *, model: Model = BINOMIAL,
            points: int = DEFAULT_POINTS, x_max: float = 0, module: Any = None) -> Dict[str, Any]:
    """Double and single plans side by side: the record of ``probacc2
    compare --json`` (the model's members, ``quality``, and ``plans``, for
    each plan its ``kind``, ``plan`` (the DoublePlan or SinglePlan),
    ``standard``, ``risk_points`` (with the measures there), ``aoql`` and
    ``curve``, an OC on the common grid, up to the widest of the plans' own
    ranges unless ``x_max`` is given). A plan may also be given as its
    numbers: (c1, r1, c2, n1, n2) or (n, c). At most 500 plans and 200 000
    values (plans times ``points``), as the tool's bounds.

    >>> c = tirsolek.compare([DoublePlan(1, 4, 4, 50, 100), SinglePlan(90, 2)])
    >>> [p["kind"] for p in c["plans"]]
    ['double', 'single']
    """
    model = _model(model)

    def plan_of(p: Any) -> _Plan:
        if isinstance(p, _Plan):
            return p
        if isinstance(p, (str, bytes)) or not hasattr(p, "__len__") or len(p) not in (2, 5):
            raise TypeError(f"a plan is a DoublePlan, a SinglePlan, or its numbers (c1, r1, c2, n1, n2) or (n, c); "
                            f"not {p!r}")
        return DoublePlan(*p, module=module) if len(p) == 5 else SinglePlan(*p, module=module)

    chosen = [plan_of(p) for p in plans]
    fields = dict(model._request(), **_grid(points, x_max), json=True)
    for i, p in enumerate(chosen):
        # The plan as the tool's words give it: its numbers, already whole.
        fields[f"plan{i + 1}"] = ",".join(f"{v:.17g}" for v in p._values)
    out = _answer(_session(module), "compare", fields)
    for plan, r in zip(chosen, out["plans"]):
        r["plan"] = plan
        r["curve"] = OC._of_rows(model, r["curve"])
    return out
