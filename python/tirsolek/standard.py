"""The standard attribute sampling tables (the sample size code letters of
Table I and the double sampling plans of Tables III-A to III-C) and the
normal <-> tightened switching scheme, as ``probacc2 table --json``,
``probacc2 scheme --json`` and ``probacc2 switch`` give them.

>>> from tirsolek import standard_plan
>>> cell = standard_plan(1200, "II", 1.0)
>>> cell["reference"], cell["plan"]["n1"]
('Table III-A, code letter J, AQL 1.0', 50)
>>> cell["double_plan"]
DoublePlan(0, 3, 3, 50, 50)
"""
from __future__ import annotations

import math
from typing import Any, Dict, List, Optional, Sequence, Union

import numpy as np

from . import _tirsolek
from .plans import BINOMIAL, DoublePlan, Model, SinglePlan, _answer, _from_table, _grid, _model, _number, _session

Number = Union[int, float, str]


def _word(name: str, v: Any) -> str:
    """A lot size or an AQL as the table command reads it from its words."""
    if isinstance(v, str):
        return v
    if isinstance(v, bool) or not isinstance(v, (int, float)):
        raise TypeError(f"{name} must be a number or its text, not {type(v).__name__}")
    if isinstance(v, float) and math.isfinite(v) and v == math.floor(v) and name == "lot_size":
        return str(int(v))
    return repr(v) if isinstance(v, float) else str(v)


def _text(name: str, v: Any) -> str:
    if not isinstance(v, str):
        raise TypeError(f"{name} must be a word, not {type(v).__name__}")
    return v


def _with_plans(record: Dict[str, Any]) -> Dict[str, Any]:
    five = record["five_numbers"]
    record["double_plan"] = None
    if five is not None:
        plan = DoublePlan(five["c1"], five["r1"], five["c2"], five["n1"], five["n2"])
        record["double_plan"] = _from_table(plan, f"{record['lot_size']}:{record['level']}:{record['aql']}" + (
            "" if record["inspection"] == "normal" else ":" + record["inspection"]))
    p = record["plan"]
    record["single_plan"] = SinglePlan(p["n"], p["re"] - 1) if p["kind"] == "single" else None
    return record


def standard_plan(lot_size: Number, level: str = "II", aql: Number = 1.0,
                  inspection: str = "normal") -> Dict[str, Any]:
    """The plan of the standard's tables for a lot of ``lot_size`` items, an
    inspection ``level`` (S-1 to S-4, I to III), an ``aql`` column (in
    percent: 0.010 to 1000) and an ``inspection`` (normal, tightened,
    reduced), as ``probacc2 table --json``: ``code_letter``, ``table``,
    ``aql``, ``reference``, ``cell`` (plan, arrow_down, arrow_up or
    use_single), ``points_to``, ``arrow``, ``plan`` (the standard's numbers;
    a single plan where the table says ``*``), ``five_numbers`` (what PROBACC2
    takes), ``reinstatement_gap``, ``single_table``, ``single_of_cell``,
    ``flag``, ``source``. Added: ``double_plan`` (a DoublePlan of the five
    numbers, None for a single plan) and ``single_plan`` (a SinglePlan where
    the table says ``*``). A cell the tables refuse (an AQL that is not a
    column, a lot too small) raises ValueError in the tool's words.

    >>> standard_plan(1200, "II", 1.0, "tightened")["table"]
    'Table III-B'
    """
    fields = dict(lot_size=_word("lot_size", lot_size), level=_text("level", level), aql=_word("aql", aql),
                  inspection=_text("inspection", inspection), json=True)
    record = _answer(_session(None), "table", fields)
    return _with_plans(record)


def standard_reference(reference: str) -> Dict[str, Any]:
    """The same record for a table reference ``LOT:LEVEL:AQL[:INSPECTION]``
    as the tool's ``--standard`` takes it.

    >>> standard_reference("1200:II:1.0")["code_letter"]
    'J'
    """
    return _with_plans(_tirsolek.standard_reference_record(str(reference)))


def standard_acceptance(reference: str, x: Any, *, model: Model = BINOMIAL, errors: str = "nan",
                        module: Any = None) -> Dict[str, np.ndarray]:
    """The acceptance of a table plan (``LOT:LEVEL:AQL[:INSPECTION]``) at
    the qualities x (p, or D in the lot-size model; any shape): ``pa``,
    P(the lot is accepted), a reduced plan's gap counted as accepted, and
    ``reinstate``, P(accepted, but normal inspection reinstated from the next
    lot on), 0 without a gap; as ``probacc2 oc --standard`` gives them,
    under either second-sample model of the lot-size model. ``status`` is
    the module's status at each quality: a quality it refuses (missing,
    NaN, p above 1, ...) gives NaN there, as :func:`tirsolek.probacc2` does,
    or with ``errors="raise"`` ValueError in the tool's words.

    >>> a = standard_acceptance("1200:II:1.0:reduced", [0.02])
    >>> bool(a["reinstate"][0] > 0)
    True
    """
    from . import _as_float64

    model = _model(model)
    if errors not in ("nan", "raise"):
        raise ValueError('errors must be "nan" or "raise"')
    xs = _as_float64(model.quality, x)
    out = _tirsolek.standard_acceptance(_session(module), str(reference), model._record(), xs.ravel())
    if errors == "raise" and out["refused_at"] >= 0:
        index = tuple(int(k) for k in np.unravel_index(out["refused_at"], xs.shape)) if xs.shape else ()
        raise ValueError(f"element {index}: {out['refusal']}")
    return {k: out[k].reshape(xs.shape) for k in ("pa", "reinstate", "status")}


def scheme(lot_size: Number, level: str = "II", aql: Number = 1.0, *, points: int = 21, x_max: float = 0,
           edition: Optional[str] = None, reduced: bool = False, module: Any = None) -> Dict[str, Any]:
    """The long-run OC of the switching scheme of the cell's plans (binomial
    model), normal <-> tightened, and with ``reduced=True`` normal <->
    reduced too, under the rules of ``edition`` (``"105e"``, ``"z1.4"``, the
    default, or ``"iso1999"``), as ``probacc2 scheme --json``: ``lot_size``,
    ``level``, ``aql``, ``code_letter``, ``model``, ``edition``, ``normal``
    and ``tightened`` (``reference``, the plan's numbers, ``flag``),
    ``reduced`` (None without reduced inspection), ``curve`` (``points``
    rows of ``p``, ``pa_normal``, ``pa_tightened``, ``pa_scheme``,
    ``run_normal``, ``run_tightened``, ``fraction_normal``,
    ``fraction_tightened``, ``p_discontinue``, ``lots_to_discontinuation``,
    ``discontinuations_per_1000``, and those of reduced inspection; a run
    length is None where it has no end, as the tool writes null) and
    ``at_aql`` (the same at p = AQL / 100).

    >>> s = scheme(1200, "II", 1.0, points=3)
    >>> [round(r["pa_scheme"], 6) for r in s["curve"]]
    [1.0, 0.165126, 0.016507]
    """
    fields = dict(lot_size=_word("lot_size", lot_size), level=_text("level", level), aql=_word("aql", aql),
                  **_grid(points, x_max), json=True)
    if edition is not None:
        fields["edition"] = _text("edition", edition)
    if reduced:
        fields["reduced"] = True
    return _answer(_session(module), "scheme", fields)


def switch(lots: Sequence[Any], *, start: str = "normal", edition: Optional[str] = None,
           standard: Optional[str] = None, authority_approves: bool = False,
           limit_number: Optional[int] = None) -> Dict[str, Any]:
    """Which inspection applies to the next lot, as ``probacc2 switch
    --json`` decides it from the lots so far: each lot its result (True:
    accepted) or, with the cell's ``standard`` (``LOT:LEVEL:AQL``), the
    defectives found (``[x1]`` or ``[x1, x2]``), judged by the plan in force;
    lot k (from 1) is named "k". ``start`` (normal, tightened or reduced),
    ``edition`` (105e, z1.4, the default, or iso1999), ``authority_approves``
    (reduced inspection as soon as its conditions hold) and
    ``limit_number`` (Table VIII's) are the tool's options. The record:
    ``lots``, ``edition``, ``start``, ``next`` (``lot``, ``inspection``,
    ``why``), ``reduced`` (``eligible``, ``accepted_lots``, ``defectives``,
    ``score``, ``why``) and ``switches`` (``after``, ``to``,
    ``discontinued``, ``why``).

    >>> switch([True, False, True, False])["next"]["inspection"]
    'tightened'
    """
    fields: Dict[str, Any] = {"start": _text("start", start), "json": True}
    if edition is not None:
        fields["edition"] = _text("edition", edition)
    if standard is not None:
        fields["standard"] = _text("standard", standard)
    if authority_approves:
        fields["authority_approves"] = True
    if limit_number is not None:
        fields["limit_number"] = _number("limit_number", limit_number)
    rows: List[Any] = []
    for i, lot in enumerate(lots):
        if isinstance(lot, (bool, np.bool_)):
            rows.append(bool(lot))
        elif (isinstance(lot, (list, tuple, np.ndarray)) and len(lot) in (1, 2)
              and all(isinstance(x, (int, np.integer)) and not isinstance(x, (bool, np.bool_)) for x in lot)):
            rows.append([int(x) for x in lot])
        else:
            raise ValueError(f"lot {i + 1}: a lot is True (accepted), False (not accepted), or the defectives "
                             f"found, [x1] or [x1, x2]; not {lot!r}")
    return _tirsolek.switch_record(fields, rows)


def next_inspection(accepted: Sequence[bool], start: str = "normal") -> Dict[str, Any]:
    """The inspection of the next lot under the normal <-> tightened rules,
    from the results of the lots so far (True: accepted), the first on the
    ``start`` inspection, as ``probacc2 switch`` decides it: ``inspection`` (normal or tightened), ``lots``,
    ``run_start`` (the 0-based lot from which it applies) and ``events``
    (each switch: ``lot``, ``from``, ``to``, ``discontinued``, ``first_lot``,
    ``window``), under ANSI/ASQ Z1.4's rules (discontinued after 5 lots not
    accepted while on tightened inspection). Normal -> reduced is the
    responsible authority's decision (``probacc2 switch`` reports its
    conditions).

    >>> next_inspection([True, False, True, False])["inspection"]
    'tightened'
    """
    values: List[bool] = []
    for i, a in enumerate(accepted):
        if isinstance(a, np.bool_):
            a = bool(a)
        if not isinstance(a, (bool, int)) or a not in (0, 1):
            raise ValueError(f"lot {i}: a result is True (accepted) or False (not accepted), not {a!r}")
        values.append(bool(a))
    return dict(_tirsolek.switching_next(values, str(start)))
