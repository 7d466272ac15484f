"""The plan analysis of the probacc2 tool as Python objects: double and
single sampling plans, the sampling model, the measures over lot quality
(pa, pa1, pa2, p2, pr1, asn, asn_curtailed, aoq, ati), the risk points, the
AOQL, an assessment against an AQL and an LTPD, the least-ASN design, a
comparison and the tool's SVG picture of a curve. Every acceptance
probability comes from the loaded module; the values are the tool's bits
(``probacc2 oc|assess|design|compare --json``), the records named as its
JSON names them.

>>> from tirsolek import DoublePlan, Model
>>> plan = DoublePlan(1, 4, 4, 50, 100)
>>> plan.oc([0.01, 0.05]).pa
array([0.9891725, 0.3184636])
>>> plan.aoql(Model.lot(1000))
{'aoql': 0.01903147056652886, 'D': 30.0, 'left': 0.019666505866664342, 'left_at': 31.0}
"""
from __future__ import annotations

import math
from typing import Any, Dict, List, NamedTuple, Optional, Sequence, Union

import numpy as np

from . import _tirsolek

#: The points of the tool's table grid when none are asked for.
DEFAULT_POINTS = 21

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
        return Model("binomial", None, None if rectify is None else _whole("rectify", rectify, 2))

    @staticmethod
    def lot(N: float, second_sample: str = "whole") -> "Model":
        """The lot-size (hypergeometric) model for a lot of N items, the
        second sample drawn from the whole lot or from the remaining one.

        >>> Model.lot(1000)
        Model(model='lot-size', N=1000.0, rectify=None, second_sample='whole')
        """
        return Model("lot-size", _whole("N", N, 1), None, second_sample)

    @property
    def quality(self) -> str:
        """The name of the quality axis: "p" or "D"."""
        return "D" if self.model == "lot-size" else "p"

    def _record(self) -> tuple:
        second = self.second_sample
        if self.model == "lot-size":
            second = second or "whole"
            if second not in ("whole", "remaining"):
                raise ValueError('second_sample takes "whole" or "remaining"')
            return (1, float(self.N), 0.0, second)
        if second not in (None, "whole"):
            raise ValueError("second_sample needs the lot-size model: Model.lot(N, second_sample=...)")
        return (0, 0.0, float(self.rectify or 0.0))


BINOMIAL = Model.binomial()


def _whole(name: str, v: Any, low: float = 0) -> float:
    try:
        x = float(v)
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a number, not {type(v).__name__}") from None
    if isinstance(v, (bool, np.bool_)) or not math.isfinite(x) or x != math.floor(x) or x < low:
        raise ValueError(f"{name} must be a whole number of at least {low:g} (here {v!r})")
    return x


class OC:
    """The measures of a plan over lot qualities, as arrays: ``oc.pa``,
    ``oc.asn``, ... and ``oc.p`` (or ``oc.D``); ``aoq`` and ``ati`` are
    NaN without a lot size. ``oc.to_frame()`` gives a pandas DataFrame.

    >>> DoublePlan(1, 4, 4, 50, 100).oc([0.02]).asn
    array([74.64705248])
    """

    def __init__(self, model: Model, columns: Dict[str, np.ndarray], shape: tuple) -> None:
        self.model = model
        self.quality: str = model.quality
        self._columns = {model.quality: columns["x"].reshape(shape)}
        for m in MEASURES:
            self._columns[m] = columns[m].reshape(shape)

    def __getattr__(self, name: str) -> np.ndarray:
        columns = self.__dict__.get("_columns", {})
        if name in columns:
            return columns[name]
        raise AttributeError(name)

    def __getitem__(self, name: str) -> np.ndarray:
        return self._columns[name]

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
    _values: tuple

    def oc(self, x: Any = None, *, model: Model = BINOMIAL, points: int = DEFAULT_POINTS,
           x_max: float = 0, module: Any = None) -> OC:
        """Every measure at the qualities x (p, or D in the lot-size model;
        any shape), or without x on the tool's grid of ``probacc2 oc``
        (``points`` values from 0 to ``x_max``, chosen as the tool does when 0).

        >>> DoublePlan(1, 4, 4, 50, 100).oc(points=3).p
        array([0.  , 0.05, 0.1 ])
        """
        session = _session(module)
        if x is None:
            x = np.array(_tirsolek.plan_curve(session, list(self._values), model._record(), points, x_max)["x"])
        xs = np.asarray(x, dtype=np.float64)
        columns = _tirsolek.plan_measures(session, list(self._values), model._record(), xs.ravel())
        return OC(model, columns, xs.shape)

    def risk_points(self, *, model: Model = BINOMIAL, module: Any = None) -> List[Dict[str, Any]]:
        """The producer's (P(accept) = 0.95) and the consumer's (0.10) risk
        points, as the tool's JSON gives them: ``target``, ``p`` (or ``D``)
        and ``pa``; ``absent`` with the reason where a point does not exist.

        >>> [r["p"] for r in DoublePlan(1, 4, 4, 50, 100).risk_points()]
        [0.015328316073281055, 0.07632220105034015]
        """
        return list(_tirsolek.plan_curve(_session(module), list(self._values), model._record(), 2, 0)["risk_points"])

    def aoql(self, model: Model = BINOMIAL, *, module: Any = None) -> Optional[Dict[str, float]]:
        """The average outgoing quality limit under rectifying inspection and
        where it is reached (``aoql``, ``p`` or ``D``); None without a lot size.

        >>> DoublePlan(1, 4, 4, 50, 100).aoql(Model.binomial(rectify=1000))["aoql"] > 0
        True
        """
        return _tirsolek.plan_aoql(_session(module), list(self._values), model._record())


class DoublePlan(_Plan):
    """A double-sampling plan: a first sample of n1, accepted with at most c1
    defectives and rejected with r1 or more; otherwise a second sample of
    n2, accepted with at most c2 defectives in both samples together.

    >>> plan = DoublePlan(1, 4, 4, 50, 100)
    >>> plan.assess(aql=0.01, ltpd=0.08)["met"]
    True
    """

    def __init__(self, c1: float, r1: float, c2: float, n1: float, n2: float) -> None:
        self.c1, self.r1, self.c2, self.n1, self.n2 = (
            _whole(n, v) for n, v in zip(("c1", "r1", "c2", "n1", "n2"), (c1, r1, c2, n1, n2)))
        self._values = (self.c1, self.r1, self.c2, self.n1, self.n2)
        # The table reference (LOT:LEVEL:AQL[:INSPECTION]) of a plan taken
        # from the standard's tables; its report shows the cell.
        self.standard: Optional[str] = None

    def __repr__(self) -> str:
        return "DoublePlan(" + ", ".join(f"{v:g}" for v in self._values) + ")"

    def __eq__(self, other: object) -> bool:
        return isinstance(other, DoublePlan) and self._values == other._values

    def __hash__(self) -> int:
        return hash(("double",) + self._values)

    def as_dict(self) -> Dict[str, float]:
        """The plan as the tool's JSON writes it.

        >>> DoublePlan(1, 4, 4, 50, 100).as_dict()
        {'c1': 1.0, 'r1': 4.0, 'c2': 4.0, 'n1': 50.0, 'n2': 100.0}
        """
        return dict(zip(("c1", "r1", "c2", "n1", "n2"), self._values))

    def max_asn(self, model: Model = BINOMIAL) -> float:
        """The largest ASN over the quality axis (what ``design`` calls asn_max).

        >>> round(DoublePlan(0, 4, 3, 69, 69).max_asn(), 6)
        119.544829
        """
        return _tirsolek.plan_max_asn(list(self._values), model._record())

    def assess(self, aql: float, ltpd: float, *, alpha: float = 0.05, beta: float = 0.10,
               model: Model = BINOMIAL, module: Any = None) -> Dict[str, Any]:
        """Whether the plan meets P(accept) >= 1 - alpha at the AQL and
        P(accept) <= beta at the LTPD, as ``probacc2 assess --json``: ``aql``
        and ``ltpd`` (the measures there, ``risk``, ``at_most``, ``met``),
        ``met`` and ``aoql``; also ``asn_max``.

        >>> DoublePlan(1, 4, 4, 50, 100).assess(aql=0.01, ltpd=0.08)["ltpd"]["risk"]
        0.08478927921367688
        """
        session = _session(module)
        request = dict(aql=float(aql), ltpd=float(ltpd), alpha=float(alpha), beta=float(beta),
                       model=model._record())
        out = dict(_tirsolek.plan_assess(session, list(self._values), request))
        out["aoql"] = _tirsolek.plan_aoql(session, list(self._values), model._record())
        out["asn_max"] = self.max_asn(model)
        return out

    def report_html(self, path: Any, *, model: Model = BINOMIAL, aql: Optional[float] = None,
                    ltpd: Optional[float] = None, alpha: float = 0.05, beta: float = 0.10,
                    points: int = DEFAULT_POINTS, x_max: float = 0, digits: int = 6, scheme: bool = False,
                    module: Any = None) -> str:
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

        >>> page = DoublePlan(1, 4, 4, 50, 100).report_html("/tmp/plan.html", aql=0.01, ltpd=0.08)  # doctest: +SKIP
        """
        if (aql is None) != (ltpd is None):
            raise TypeError("aql and ltpd go together")
        if not isinstance(digits, int) or not 1 <= digits <= 17:
            raise ValueError("digits must be a whole number from 1 to 17")
        request = None
        if aql is not None:
            request = dict(aql=float(aql), ltpd=float(ltpd), alpha=float(alpha), beta=float(beta),
                           model=model._record())
        if scheme and self.standard is None:
            raise ValueError("scheme needs a plan from the standard's tables, whose cell the scheme belongs to")
        page = _tirsolek.plan_report_html(_session(module), list(self._values), model._record(), request, points,
                                          x_max, digits, _tirsolek.__version__, self.standard or "", bool(scheme))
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
        svg = _tirsolek.plan_svg(_session(module), list(self._values), model._record(), curve, points, x_max)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(svg)
        return svg


class SinglePlan(_Plan):
    """A single-sampling plan: a sample of n, accepted with at most c
    defectives (P(accept) from the kernels the module runs).

    >>> SinglePlan(90, 2).oc([0.01]).pa
    array([0.93805647])
    """

    def __init__(self, n: float, c: float) -> None:
        self.n, self.c = _whole("n", n), _whole("c", c)
        self._values = (self.n, self.c)

    def __repr__(self) -> str:
        return f"SinglePlan({self.n:g}, {self.c:g})"

    def __eq__(self, other: object) -> bool:
        return isinstance(other, SinglePlan) and self._values == other._values

    def __hash__(self) -> int:
        return hash(("single",) + self._values)

    def as_dict(self) -> Dict[str, float]:
        """The plan as the tool's JSON writes it.

        >>> SinglePlan(90, 2).as_dict()
        {'n': 90.0, 'c': 2.0}
        """
        return {"n": self.n, "c": self.c}


def design(aql: Optional[float] = None, ltpd: Optional[float] = None, *, alpha: float = 0.05,
           beta: float = 0.10, model: Model = BINOMIAL, n2: str = "equal", r1_free: bool = False,
           minimise: Optional[str] = None, max_c: float = 25, max_calls: Optional[int] = None,
           process_average: Optional[float] = None, aoql_limit: Optional[float] = None,
           module: Any = None) -> Dict[str, Any]:
    """The double plan with the least ASN meeting P(accept) >= 1 - alpha at
    the AQL and <= beta at the LTPD, searched as ``probacc2 design``
    (``n2``: "equal", "double" or "free"; ``r1_free``; ``minimise``:
    "asn-aql" (the default), "asn-ltpd" or "asn-max"; ``max_c``), and the
    smallest single plan meeting both. The record as the tool's JSON:
    ``found``, ``complete`` (False when ``max_calls`` ran out first: the plan
    is then the best found, not proven least, the tool's exit 6),
    ``plan`` (a DoublePlan), ``aql``, ``ltpd``, ``asn_max``, ``aoql``,
    ``single`` (with a SinglePlan under ``plan``), ``asn_saving``,
    ``evaluations``.

    With ``process_average`` (or ``minimise="ati"``) the plan of least ATI
    instead, as ``probacc2 design --process-average``: see :func:`design_ati`
    (``ltpd`` with ``beta``, or ``aoql_limit``; no ``aql`` nor ``alpha``).

    >>> tirsolek.design(aql=0.01, ltpd=0.05)["plan"]
    DoublePlan(0, 4, 3, 69, 69)
    >>> tirsolek.design(process_average=0.005, ltpd=0.05, minimise="ati",
    ...                 model=Model.binomial(rectify=1000))["plan"]
    DoublePlan(0, 3, 2, 58, 58)
    """
    if minimise == "ati" or process_average is not None:
        if minimise not in (None, "ati"):
            raise ValueError("a process average asks for the least-ATI design: minimise must be \"ati\"")
        if process_average is None:
            raise ValueError("the least-ATI design needs the process_average")
        if aql is not None or alpha != 0.05:
            raise ValueError("aql and alpha belong to the least-ASN designs; the least-ATI design has the "
                             "process average")
        return design_ati(process_average, model=model, ltpd=ltpd, beta=beta, aoql_limit=aoql_limit, n2=n2,
                          r1_free=r1_free, max_c=max_c, max_calls=max_calls, module=module)
    if aoql_limit is not None:
        raise ValueError("aoql_limit belongs to the least-ATI design (process_average)")
    if aql is None or ltpd is None:
        raise TypeError("the least-ASN design needs aql and ltpd")
    minimise = minimise or "asn-aql"
    if n2 not in ("equal", "double", "free"):
        raise ValueError('n2 must be "equal", "double" or "free"')
    if minimise not in ("asn-aql", "asn-ltpd", "asn-max"):
        raise ValueError('minimise must be "asn-aql", "asn-ltpd", "asn-max" or "ati"')
    request = dict(aql=float(aql), ltpd=float(ltpd), alpha=float(alpha), beta=float(beta), model=model._record(),
                   n2=n2, r1_free=bool(r1_free), minimise=minimise, max_c=float(max_c))
    if max_calls is not None:
        request["max_calls"] = int(max_calls)
    out = dict(_tirsolek.plan_design(_session(module), request))
    if not out["found"]:
        return out
    out["plan"] = DoublePlan(*out["plan"])
    single = out["single"]
    if single is not None:
        single = dict(single)
        single["plan"] = SinglePlan(single["n"], single["c"])
        out["single"] = single
        out["asn_saving"] = {"aql": single["n"] - out["aql"]["asn"], "ltpd": single["n"] - out["ltpd"]["asn"]}
    else:
        out["asn_saving"] = {"aql": float("nan"), "ltpd": float("nan")}
    return out


def design_ati(process_average: float, *, model: Model, ltpd: Optional[float] = None, beta: float = 0.10,
               aoql_limit: Optional[float] = None, n2: str = "equal", r1_free: bool = False, max_c: float = 25,
               max_calls: Optional[int] = None, module: Any = None) -> Dict[str, Any]:
    """The double plan of least average total inspection (ATI) at the
    process average under rectifying inspection of the model's lots
    (``Model.lot(N)``, or ``Model.binomial(rectify=N)``), meeting one
    constraint: P(accept) <= ``beta`` at the ``ltpd``, or the AOQL at most
    ``aoql_limit``; searched as ``probacc2 design --process-average``, with
    the single plan of least ATI meeting the same constraint. The record as
    the tool's JSON: ``found``, ``complete``, ``plan`` (a DoublePlan),
    ``at_average`` (the measures at the process average), ``constraint``
    (``measure``, ``value``, ``at_most``), ``aoql``, ``single`` (``n``, ``c``,
    ``ati``, ``pa``, ``constraint``, and a SinglePlan under ``plan``),
    ``evaluations``.

    >>> tirsolek.design_ati(0.005, ltpd=0.05, model=Model.binomial(rectify=1000))["plan"]
    DoublePlan(0, 3, 2, 58, 58)
    """
    if n2 not in ("equal", "double", "free"):
        raise ValueError('n2 must be "equal", "double" or "free"')
    if (ltpd is None) == (aoql_limit is None):
        raise ValueError("give one constraint: ltpd (with beta) or aoql_limit")
    if not (model.model == "lot-size" or (model.rectify or 0) > 0):
        raise ValueError("the least-ATI design needs a lot: Model.lot(N) or Model.binomial(rectify=N)")
    for name, v in (("process_average", process_average), ("ltpd", ltpd), ("beta", beta), ("aoql_limit", aoql_limit)):
        if v is not None and not 0 < float(v) < 1:
            raise ValueError(f"{name} must lie between 0 and 1")
    request = dict(aql=0.0, alpha=0.05, ltpd=float(ltpd or 0.0), beta=float(beta), model=model._record(), n2=n2,
                   r1_free=bool(r1_free), minimise="ati", max_c=float(max_c), process_average=float(process_average),
                   aoql_limit=float(aoql_limit or 0.0))
    if max_calls is not None:
        request["max_calls"] = int(max_calls)
    out = dict(_tirsolek.plan_design_ati(_session(module), request))
    if not out["found"]:
        return out
    out["plan"] = DoublePlan(*out["plan"])
    if out["single"] is not None:
        single = dict(out["single"])
        single["plan"] = SinglePlan(single["n"], single["c"])
        out["single"] = single
    return out


def compare(plans: Sequence[Union[DoublePlan, SinglePlan, Sequence[float]]], *, model: Model = BINOMIAL,
            points: int = DEFAULT_POINTS, x_max: float = 0, module: Any = None) -> Dict[str, Any]:
    """Double and single plans side by side, as ``probacc2 compare --json``:
    for each plan its ``kind``, ``plan``, ``risk_points`` (with the measures
    there), ``aoql`` and ``curve`` (an OC on the common grid, up to the
    widest of the plans' own ranges unless ``x_max`` is given). A plan may
    also be given as its numbers: (c1, r1, c2, n1, n2) or (n, c).

    >>> c = tirsolek.compare([DoublePlan(1, 4, 4, 50, 100), SinglePlan(90, 2)])
    >>> [p["kind"] for p in c["plans"]]
    ['double', 'single']
    """
    plans = [p if isinstance(p, _Plan) else (DoublePlan(*p) if len(p) == 5 else SinglePlan(*p)) for p in plans]
    records = _tirsolek.plan_compare(_session(module), [list(p._values) for p in plans], model._record(),
                                     points, float(x_max))
    out: Dict[str, Any] = {"model": model.model, "N": model.N, "rectify": model.rectify,
                           "second_sample": model._record()[3] if model.model == "lot-size" else None,
                           "quality": model.quality, "plans": []}
    for plan, r in zip(plans, records):
        curve = r["curve"]
        out["plans"].append({"kind": r["kind"], "plan": plan, "risk_points": list(r["risk_points"]),
                             "aoql": r["aoql"], "curve": OC(model, curve, curve["x"].shape)})
    return out
