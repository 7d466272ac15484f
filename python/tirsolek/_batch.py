"""tirsolek.batch: the tool's batch over a pandas DataFrame."""
from __future__ import annotations

import decimal
import numbers
from typing import Any, List, Optional, Tuple

import numpy as np

from . import _tirsolek

OUTPUT_COLUMNS = ("result", "status", "message")

# The type of each element of an object array, in one pass.
_type_of = np.frompyfunc(type, 1, 1)


def _column_values(series: Any, position: int, count: int) -> Tuple[np.ndarray, List[Optional[str]]]:
    """A column of arguments as doubles (missing values as the host's), and
    for each row the reason it could not be read (None when it was).
    Numbers are taken as they are; text is read as the tool reads a field."""
    from . import _as_float64, _is_missing_scalar, MISSING

    unread: List[Optional[str]] = [None] * len(series)
    kind = getattr(series.dtype, "kind", "O")
    if kind in "iuf":
        return _as_float64("column", series), unread
    cells = series.to_numpy(dtype=object)
    values = np.empty(len(cells), dtype=np.float64)
    # Cells that are Python floats (and Python ints within a double's reach)
    # are converted at once; only the others are looked at one by one.
    types = _type_of(cells) if len(cells) else np.empty(0, dtype=object)
    plain = types == float
    ints = types == int
    if ints.any():
        try:
            cells[ints].astype(np.float64)
            plain |= ints
        except OverflowError:
            pass  # an int beyond any double: they go one by one
    if plain.any():
        values[plain] = cells[plain].astype(np.float64)
        values[plain & np.isnan(values)] = MISSING
    name = _tirsolek.argument_name(position, count)
    for i in np.flatnonzero(~plain):
        v = cells[i]
        if _is_missing_scalar(v) or (isinstance(v, float) and np.isnan(v)):
            values[i] = MISSING
        elif isinstance(v, (bool, np.bool_)):
            values[i] = MISSING
            unread[i] = f"argument {position} ({name}): a bool is not a number"
        elif isinstance(v, str):
            ok, value, error = _tirsolek.parse_number(v) if v != "" else (True, MISSING, "")
            values[i] = value if ok else MISSING
            if not ok:
                unread[i] = f"argument {position} ({name}): {error}"
        elif isinstance(v, (numbers.Real, decimal.Decimal)) and not isinstance(v, np.ndarray):
            # One scalar: an array, a list or any other container in a cell
            # is refused above without being looked into.
            try:
                values[i] = _as_float64("column", np.array([v], dtype=object))[0]
            except (TypeError, ValueError):
                values[i] = MISSING
                unread[i] = f"argument {position} ({name}): a {type(v).__name__} is not a number"
        else:
            values[i] = MISSING
            unread[i] = f"argument {position} ({name}): a {type(v).__name__} is not a number"
    return values, unread


def batch(df: Any, *, threads: Optional[int] = None, module: Any = None) -> Any:
    """The tool's ``probacc2 batch`` over a pandas DataFrame: the same rows
    and columns (pass-through columns kept), with ``result``, ``status`` and
    ``message`` added.

    The plan's columns are found by name as in the tool's batch header (c1,
    r1, c2, n1, n2 with p, or with D and N, in any order and case); a frame
    whose columns are named c1 r1 c2 n1 n2 p_or_D N (or not named at all)
    is read by position, the binomial model on rows whose N is missing.
    ``result`` is NaN where refused, ``status`` the module's status (missing
    where a field could not be read as a number) and ``message`` the tool's
    text ("" where evaluated). Text fields are read as the tool reads them.

    >>> import pandas as pd
    >>> df = pd.DataFrame({"lot": ["A", "B"], "c1": [1, 1], "r1": [4, 2], "c2": 4,
    ...                    "n1": 50, "n2": 100, "p": 0.02})
    >>> tirsolek.batch(df)[["lot", "result", "status"]]
      lot    result  status
    0   A  0.885967       0
    1   B       NaN  120836
    """
    import pandas as pd
    from . import module as default_module, _threads

    n_threads = _threads(threads)  # the options first, as the tool reads them before the rows
    m = module if module is not None else default_module()
    for name in OUTPUT_COLUMNS:
        if name in df.columns:
            raise ValueError(f"the frame already has a column {name!r}, which batch adds")
    names = [str(c) for c in df.columns]
    header = _tirsolek.header(names)
    if header["error"]:
        raise ValueError(header["error"])
    rows = len(df)
    if header["by_name"]:
        count = header["count"]
        columns = [df.iloc[:, j] for j in header["column_of"]]
        counts = np.full(rows, count, dtype=np.int8)
    else:
        if df.shape[1] not in (6, 7):
            raise ValueError(f"expected 6 columns (c1 r1 c2 n1 n2 p) or 7 (c1 r1 c2 n1 n2 D N), "
                             f"found {df.shape[1]}; or name the columns")
        count = df.shape[1]
        columns = [df.iloc[:, j] for j in range(count)]
        counts = np.full(rows, count, dtype=np.int8)
    read = []
    unread_reason: List[Optional[str]] = [None] * rows
    for k, series in enumerate(columns):
        values, unread = _column_values(series, k + 1, count)
        read.append(values)
        for i, reason in enumerate(unread):
            if reason is not None and unread_reason[i] is None:
                unread_reason[i] = reason
    if count == 7 and not header["by_name"]:
        # By position, a row without N is a binomial row of six arguments.
        n_missing = pd.isna(columns[6]).to_numpy() if rows else np.zeros(0, bool)
        counts[n_missing] = 6

    result = np.full(rows, np.nan)
    status = np.zeros(rows, dtype=np.int32)
    message = np.full(rows, "", dtype=object)
    unread_rows = np.array([r is not None for r in unread_reason], dtype=bool)
    for c in (6, 7):
        take = np.flatnonzero((counts == c) & ~unread_rows)
        if take.size == 0:
            continue
        cols = [np.ascontiguousarray(read[k][take]) for k in range(c)]
        value, st, position = m._evaluate_flat(cols, n_threads)
        result[take] = value
        status[take] = st
        for j in np.flatnonzero(position):
            message[take[j]] = m.refusal([float(col[j]) for col in cols])
    out = df.copy()
    out["result"] = result
    status_column = pd.array(status, dtype="Int32")
    status_column[unread_rows] = pd.NA
    out["status"] = status_column
    for i in np.flatnonzero(unread_rows):
        message[i] = unread_reason[i]
    out["message"] = message
    return out
