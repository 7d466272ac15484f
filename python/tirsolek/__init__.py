"""PROBACC2 for Python: the probability that a lot is accepted under a
double-sampling plan, evaluated by the tirsolek module itself.

The package loads the module file (``tirsolek.so``, shipped beside this
file) the way a host statistics environment loads it, finds PROBACC2 in its
catalogue and calls it through argument frames, so every value has the
module's bits. Arguments broadcast as numpy arrays do; a refused element
gives NaN (or, with ``errors="raise"``, a ValueError in the tool's words).

>>> import tirsolek
>>> tirsolek.probacc2(1, 4, 4, 50, 100, 0.02)
0.885966523808007

Another module file: ``tirsolek.use_module(path)``, a ``Module(path)`` of
your own, or the environment variable ``TIRSOLEK_MODULE`` read at the first
evaluation.
"""
from __future__ import annotations

import decimal
import numbers
import os
import sys
import threading
from typing import TYPE_CHECKING, Any, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _tirsolek

if TYPE_CHECKING:
    import pandas

__version__: str = _tirsolek.__version__

__all__ = [
    "BINOMIAL",
    "DoublePlan",
    "MISSING",
    "Model",
    "OC",
    "SinglePlan",
    "compare",
    "design",
    "next_inspection",
    "scheme",
    "standard_acceptance",
    "standard_plan",
    "standard_reference",
    "switch",
    "design_ati",
    "Evaluation",
    "Module",
    "ModuleInfo",
    "batch",
    "evaluate",
    "module",
    "module_info",
    "probacc2",
    "use_module",
    "__version__",
]

#: The host's missing value: a quiet NaN with the payload 0xFFFFD10000000000.
#: ``None``, ``numpy.nan`` (any NaN), ``pandas.NA`` and a masked element of a
#: numpy masked array in an argument become it.
MISSING: float = float(np.array([_tirsolek.HOST_MISSING_VALUE_BITS], dtype=np.uint64).view(np.float64)[0])

#: The module's status codes.
STATUS_OK: int = _tirsolek.STATUS_OK
STATUS_BAD_ARGUMENT: int = _tirsolek.STATUS_BAD_ARGUMENT
STATUS_INVALID_ARGUMENT: int = _tirsolek.STATUS_INVALID_ARGUMENT

#: The environment variable naming the module file to load instead of the
#: one beside the package.
MODULE_ENV = "TIRSOLEK_MODULE"

#: What an argument may be: a number, a sequence, a numpy array (masked
#: too), a pandas Series; None is a missing value.
ArrayLike = Union[npt.ArrayLike, None]
#: What probacc2 gives: a float for scalars, else a float64 array, or a
#: pandas Series for a Series in.
Result = Union[float, npt.NDArray[np.float64], "pandas.Series"]
#: The statuses beside it, shaped alike.
Statuses = Union[int, npt.NDArray[np.int32], "pandas.Series"]


class _NotGiven:
    """The default of p, D and N: not given (None is a missing value)."""

    def __repr__(self) -> str:
        return "<not given>"


NOT_GIVEN: Any = _NotGiven()


class Evaluation(NamedTuple):
    """What :func:`evaluate` returns: the values (NaN where refused) and the
    module's status of each element (0 where evaluated)."""

    value: Result
    status: Optional[Statuses]


class ModuleInfo(NamedTuple):
    """The module's identification, as ``probacc2 --version`` and
    ``probacc2 info`` give it."""

    module: str
    version: str
    release: str
    build_date: str
    built: str
    build_time: int
    release_id: str
    build_tag: str
    platform: str
    file: str

    def version_line(self) -> str:
        """The module line of ``probacc2 --version``.

        >>> tirsolek.module_info().version_line()  # doctest: +SKIP
        'module TIRSOLEK 1.0, release ..., built ..., platform LNX64'
        """
        return (f"module {self.module} {self.version}, release {self.release}, built {self.build_date}, "
                f"platform {self.platform}")


def default_module_path() -> str:
    """The module file loaded when none is named: ``$TIRSOLEK_MODULE`` when set,
    else ``tirsolek.so`` beside this package.

    >>> tirsolek.default_module_path()  # doctest: +SKIP
    '/usr/lib/python3/dist-packages/tirsolek/tirsolek.so'
    """
    named = os.environ.get(MODULE_ENV)
    if named:
        return named
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "tirsolek.so")


def default_threads() -> int:
    """Threads an evaluation uses unless told: the CPUs this process may run on.

    >>> tirsolek.default_threads() >= 1
    True
    """
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return max(1, os.cpu_count() or 1)


# ---- Arguments -------------------------------------------------------------

def _is_missing_scalar(v: Any) -> bool:
    if v is None or v is np.ma.masked:
        return True
    pandas = sys.modules.get("pandas")
    return pandas is not None and v is pandas.NA


def _element_value(name: str, v: Any, index: Tuple[int, ...]) -> float:
    """One element of an object array as a double (NaN for a missing value)."""
    if _is_missing_scalar(v):
        return float("nan")
    if isinstance(v, (bool, np.bool_)):
        raise TypeError(f"{name}: element {index} is a bool, not a number")
    if isinstance(v, np.floating) and np.dtype(type(v)).itemsize > 8:
        raise TypeError(f"{name}: element {index} is a {type(v).__name__}, wider than float64; "
                        "convert it to float64 first")
    if isinstance(v, (numbers.Real, decimal.Decimal)):
        try:
            return float(v)
        except (OverflowError, ValueError) as e:
            raise ValueError(f"{name}: element {index} cannot be a double: {e}") from None
    raise TypeError(f"{name}: element {index} is a {type(v).__name__}, not a number")


def _as_float64(name: str, x: Any) -> np.ndarray:
    """An argument as a float64 array, every NaN (and None, pandas.NA, a
    masked element) the host's missing value. The caller's array is never
    changed."""
    if _is_missing_scalar(x):
        return np.array(MISSING)
    if isinstance(x, np.ma.MaskedArray):
        # A masked element is missing, whatever its data holds.
        mask = np.ma.getmaskarray(x)
        a = _as_float64(name, np.ma.getdata(x))
        return np.where(mask, MISSING, a) if mask.any() else a
    if isinstance(x, (bool, np.bool_)):
        raise TypeError(f"{name} is a bool, not a number")
    if isinstance(x, (str, bytes)):
        raise TypeError(f"{name} is a string, not a number")
    # pandas Series, Index and extension arrays (nullable integers, ...).
    if not isinstance(x, np.ndarray) and hasattr(x, "to_numpy") and hasattr(x, "dtype"):
        if getattr(x.dtype, "kind", "O") == "b":
            raise TypeError(f"{name} holds bools, not numbers")
        if getattr(x.dtype, "kind", "O") in "iuf":
            x = x.to_numpy(dtype=np.float64, na_value=np.nan)
        else:
            x = x.to_numpy(dtype=object)
    try:
        a = np.asarray(x)
    except (ValueError, TypeError) as e:  # ragged nested sequences
        raise ValueError(f"{name} is not an array of numbers: {e}") from None
    kind = a.dtype.kind
    if kind == "f":
        if a.dtype.itemsize > 8:
            raise TypeError(f"{name} is {a.dtype}, wider than float64: its values are not doubles; "
                            "convert it to float64 first")
        a = a.astype(np.float64)
    elif kind in "iu":
        a = a.astype(np.float64)
    elif kind == "O":
        out = np.empty(a.shape, dtype=np.float64)
        for index, v in np.ndenumerate(a):
            out[index] = _element_value(name, v, index)
        a = out
    elif kind == "b":
        raise TypeError(f"{name} holds bools, not numbers")
    elif kind in "US":
        raise TypeError(f"{name} holds strings, not numbers")
    else:
        raise TypeError(f"{name} is of type {a.dtype}, not a real number")
    missing = np.isnan(a)
    if missing.any():
        a = np.where(missing, MISSING, a)
    return a


def _operand(name: str, x: Any) -> np.ndarray:
    """An argument as evaluate reads it: a float64 array (or a pandas
    Series of float64) as it lies, without a copy, since the evaluation
    reads every NaN in it as the host's missing value; anything else
    through _as_float64."""
    if type(x) is np.ndarray and x.dtype == np.float64:
        return x
    pandas = sys.modules.get("pandas")
    if pandas is not None and isinstance(x, pandas.Series) and x.dtype == np.float64:
        return x.to_numpy()
    return _as_float64(name, x)


def _broadcast(names: Sequence[str], values: Sequence[Any]) -> Tuple[Tuple[int, ...], list]:
    """The arguments as float64 arrays and the shape they broadcast to."""
    arrays = [_operand(n, v) for n, v in zip(names, values)]
    try:
        shape = np.broadcast_shapes(*(a.shape for a in arrays))
    except ValueError:
        shapes = ", ".join(f"{n} {a.shape}" for n, a in zip(names, arrays))
        raise ValueError(f"the arguments' shapes cannot be broadcast together: {shapes}") from None
    return shape, arrays


def _arguments(c1, r1, c2, n1, n2, p, D, N):
    if p is not NOT_GIVEN and (D is not NOT_GIVEN or N is not NOT_GIVEN):
        raise TypeError("give p (binomial model) or D and N (lot-size model), not both")
    if p is not NOT_GIVEN:
        return ("c1", "r1", "c2", "n1", "n2", "p"), (c1, r1, c2, n1, n2, p)
    if D is NOT_GIVEN or N is NOT_GIVEN:
        raise TypeError("give p (binomial model), or both D and N (lot-size model)")
    return ("c1", "r1", "c2", "n1", "n2", "D", "N"), (c1, r1, c2, n1, n2, D, N)


def _threads(threads: Optional[int]) -> int:
    """threads as the tool's --threads reads it (1 to 1024), or the default."""
    if threads is None:
        return default_threads()
    from .plans import _count

    return int(_count("threads", threads))


# ---- The module ------------------------------------------------------------

class Module:
    """A loaded module file and its PROBACC2.

    >>> m = tirsolek.Module()              # the module beside the package
    >>> m.probacc2(1, 4, 4, 50, 100, 0.02)
    0.885966523808007
    """

    def __init__(self, path: Optional[str] = None) -> None:
        self.path: str = os.fspath(path) if path is not None else default_module_path()
        self._session = _tirsolek.Session(self.path)

    def __repr__(self) -> str:
        return f"tirsolek.Module({self.path!r})"

    def info(self) -> ModuleInfo:
        """The module's identification (release, build, platform).

        >>> tirsolek.Module().info().platform  # doctest: +SKIP
        'LNX64'
        """
        d = self._session.identification()
        return ModuleInfo(**{f: d[f] for f in ModuleInfo._fields})

    def _evaluate_flat(self, columns: Sequence[np.ndarray], threads: int):
        return self._session.evaluate(list(columns), threads)

    def refusal(self, args: Sequence[float], with_status: bool = False) -> str:
        """Why the module refuses one call, in the tool's words ("" when it
        evaluates it).

        >>> tirsolek.module().refusal([1, 2, 4, 50, 100, 0.02])
        'argument 2 (r1) refused: the rejection number must be at least c1 + 2 (here c1 = 1, r1 = 2)'
        """
        values = _as_float64("args", np.asarray(list(args), dtype=object))
        return self._session.refusal(values.tolist(), with_status)

    def __reduce__(self):
        # A pickled Module opens its file again by path (on a Dask worker, say).
        return (Module, (self.path,))

    def evaluate(self, c1: ArrayLike, r1: ArrayLike, c2: ArrayLike, n1: ArrayLike, n2: ArrayLike,
                 p: ArrayLike = NOT_GIVEN, *more: ArrayLike, D: ArrayLike = NOT_GIVEN, N: ArrayLike = NOT_GIVEN,
                 errors: str = "nan", threads: Optional[int] = None, out: Optional[np.ndarray] = None) -> Evaluation:
        """As :func:`tirsolek.evaluate`, with this module."""
        return self._evaluate(c1, r1, c2, n1, n2, p, more, D, N, errors, threads, out, True)

    def probacc2(self, c1: ArrayLike, r1: ArrayLike, c2: ArrayLike, n1: ArrayLike, n2: ArrayLike,
                 p: ArrayLike = NOT_GIVEN, *more: ArrayLike, D: ArrayLike = NOT_GIVEN, N: ArrayLike = NOT_GIVEN,
                 errors: str = "nan", threads: Optional[int] = None, out: Optional[np.ndarray] = None) -> Result:
        """As :func:`tirsolek.probacc2`, with this module."""
        return self._evaluate(c1, r1, c2, n1, n2, p, more, D, N, errors, threads, out, False).value

    def _evaluate(self, c1, r1, c2, n1, n2, p, more, D, N, errors, threads, out, with_status) -> Evaluation:
        if errors not in ("nan", "raise"):
            raise ValueError('errors must be "nan" or "raise"')
        p, D, N = _positional_lot(p, more, D, N)
        names, values = _arguments(c1, r1, c2, n1, n2, p, D, N)
        if out is None and all(type(v) in _FAST_SCALAR_TYPES or _is_fast_0d(v) for v in values):
            # One call of Python or numpy numbers: no arrays made.
            try:
                doubles = [MISSING if v != v else float(v) for v in values]
            except OverflowError:
                doubles = None  # an int beyond any double: the general path says so
            if doubles is not None:
                if threads is not None:
                    _threads(threads)
                one, one_status, position = self._session.evaluate_one(doubles)
                if errors == "raise" and position:
                    raise ValueError(f"element (): {self._session.refusal(doubles, True)}")
                return Evaluation(one, one_status)
        shape, arrays = _broadcast(names, values)
        if isinstance(out, np.ndarray) and out.shape != shape:
            # As for a ufunc, the arguments may broadcast to out's shape.
            try:
                if np.broadcast_shapes(shape, out.shape) == out.shape:
                    shape = out.shape
            except ValueError:
                pass
        # Evaluated over the broadcast shape piece by piece, reading each
        # array where it lies and writing into the result (or out).
        value, status, first = self._session.evaluate_broadcast(arrays, list(shape), out, with_status,
                                                                _threads(threads))
        if errors == "raise" and first >= 0:
            index = tuple(int(k) for k in np.unravel_index(first, shape)) if shape else ()
            text = self.refusal([float(np.broadcast_to(a, shape)[index]) for a in arrays], with_status=True)
            raise ValueError(f"element {index}: {text}")
        if out is not None:
            return Evaluation(out, status)
        if shape == ():
            return Evaluation(float(value[()]), int(status[()]) if status is not None else 0)
        index = _series_index(values, shape)
        if index is not None:
            pd = sys.modules["pandas"]
            return Evaluation(pd.Series(value, index=index, copy=False),
                              pd.Series(status, index=index, copy=False) if with_status else None)
        return Evaluation(value, status)


# The scalar types one call takes without making arrays.
_FAST_SCALAR_TYPES = frozenset({float, int, np.float64, np.float32, np.float16,
                                np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32, np.uint64})


def _is_fast_0d(v: Any) -> bool:
    return type(v) is np.ndarray and v.ndim == 0 and v.dtype.kind in "fiu" and v.dtype.itemsize <= 8


def _positional_lot(p, more, D, N):
    """PROBACC2's seven-argument form by position, (c1, r1, c2, n1, n2, D, N),
    as D= and N=."""
    if not more:
        return p, D, N
    if len(more) > 1:
        raise TypeError(f"PROBACC2 takes 6 arguments (c1, r1, c2, n1, n2, p) or 7 (c1, r1, c2, n1, n2, D, N), "
                        f"not {6 + len(more)}")
    if D is not NOT_GIVEN or N is not NOT_GIVEN:
        raise TypeError("give D and N by position (c1, r1, c2, n1, n2, D, N) or as D= and N=, not both")
    return NOT_GIVEN, p, more[0]


def _series_index(values: Sequence[Any], shape: Tuple[int, ...]):
    """The index of the pandas Series among the arguments, when the result
    has its length; None without a Series. Two Series with different
    indexes are refused: the values would be paired by position."""
    pandas = sys.modules.get("pandas")
    if pandas is None or len(shape) != 1:
        return None
    index = None
    for v in values:
        if isinstance(v, pandas.Series) and len(v) == shape[0]:
            if index is None:
                index = v.index
            elif not index.equals(v.index):
                raise ValueError("the Series have different indexes: align them first (Series.align)")
    return index


_default: Optional[Module] = None
_default_lock = threading.Lock()
_loads = 0  # modules this process loaded as the default (one, unless use_module replaced it)


def module() -> Module:
    """The default module, loaded at the first call: ``$TIRSOLEK_MODULE`` or
    ``tirsolek.so`` beside the package.

    >>> tirsolek.module().path  # doctest: +SKIP
    '.../tirsolek/tirsolek.so'
    """
    global _default, _loads
    m = _default
    if m is not None:
        return m
    with _default_lock:
        if _default is None:
            _default = Module()
            _loads += 1
        return _default


def use_module(path: Optional[str] = None) -> Module:
    """Loads the module file at path (the default one when None) and makes
    it the one the package's functions use.

    >>> tirsolek.use_module("build/tirsolek.so")  # doctest: +SKIP
    tirsolek.Module('build/tirsolek.so')
    """
    global _default, _loads
    m = Module(path)
    with _default_lock:
        _default = m
        _loads += 1
    return m


def module_info() -> ModuleInfo:
    """The default module's identification: release, build and platform, as
    ``probacc2 --version`` gives them.

    >>> tirsolek.module_info().module  # doctest: +SKIP
    'TIRSOLEK'
    """
    return module().info()


def evaluate(c1: ArrayLike, r1: ArrayLike, c2: ArrayLike, n1: ArrayLike, n2: ArrayLike,
             p: ArrayLike = NOT_GIVEN, *more: ArrayLike, D: ArrayLike = NOT_GIVEN, N: ArrayLike = NOT_GIVEN,
             errors: str = "nan", threads: Optional[int] = None, out: Optional[np.ndarray] = None) -> Evaluation:
    """PROBACC2 over broadcast arguments, with the module's status of each
    element: ``Evaluation(value, status)``. A refused element has the value
    NaN and the status 120836 (invalid argument) or 120833 (bad argument:
    missing, not finite, or out of the model's reach). The arguments, the
    result, ``out=`` and a Series' index are as for :func:`probacc2`.

    With ``errors="raise"`` the first refused element (in C order) raises
    ValueError naming its index, the argument and the reason.

    >>> v, s = tirsolek.evaluate([1, 1], [4, 2], 4, 50, 100, 0.02)
    >>> v
    array([0.88596652,        nan])
    >>> s
    array([     0, 120836], dtype=int32)
    """
    return module()._evaluate(c1, r1, c2, n1, n2, p, more, D, N, errors, threads, out, True)


def probacc2(c1: ArrayLike, r1: ArrayLike, c2: ArrayLike, n1: ArrayLike, n2: ArrayLike,
             p: ArrayLike = NOT_GIVEN, *more: ArrayLike, D: ArrayLike = NOT_GIVEN, N: ArrayLike = NOT_GIVEN,
             errors: str = "nan", threads: Optional[int] = None, out: Optional[np.ndarray] = None) -> Result:
    """The probability that a lot is accepted under the double-sampling plan
    (c1, r1, c2, n1, n2): binomial with the fraction defective p, or
    hypergeometric with D defectives in a lot of N, given as ``D=`` and
    ``N=`` or by position as PROBACC2's seven arguments
    ``(c1, r1, c2, n1, n2, D, N)``. ``N`` is the lot size, and the
    sample sizes are n1 and n2 (``scipy.stats.hypergeom`` names the
    population M and the number drawn N).

    Every argument broadcasts as in numpy; the result is float64 with the
    module's bits, NaN where the module refuses the element (with
    ``errors="raise"``: ValueError). Scalars (numpy's and 0-d arrays too)
    give a Python float; a pandas Series gives a Series with its index;
    ``out=`` takes a float64 array of the broadcast shape to write into
    (and returns it). ``None``,
    NaN, ``pandas.NA`` and masked elements are the host's missing value,
    which the module refuses; text is not a number (TypeError). Counts with
    a fraction are taken as PROBACC2 takes them, by their whole parts. Large arrays are
    split over ``threads`` threads (default: the CPUs available), with the
    interpreter lock released, and read where they lie, piece by piece:
    the call needs little memory beyond its result, and Ctrl-C stops it.

    The accuracy is absolute, not relative: an error of at most 1e-13 for
    n1 <= 100, growing with n1 (binomial) or N (lot size) to 2e-5 near
    2**31 (the README's Accuracy table). A small lower tail therefore has
    few correct digits, and one below about 1e-16 may come out as 0.

    >>> tirsolek.probacc2(1, 4, 4, 50, 100, 0.02)
    0.885966523808007
    >>> tirsolek.probacc2(1, 4, 4, 50, 100, [0.01, 0.05])
    array([0.9891725, 0.3184636])
    >>> tirsolek.probacc2(1, 4, 4, 50, 100, D=10, N=1000)
    0.9912650298610773
    >>> tirsolek.probacc2(1, 4, 4, 50, 100, 10, 1000)
    0.9912650298610773
    """
    return module()._evaluate(c1, r1, c2, n1, n2, p, more, D, N, errors, threads, out, False).value


from ._batch import batch  # noqa: E402  (uses the names above)
from .plans import BINOMIAL, OC, DoublePlan, Model, SinglePlan, compare, design, design_ati  # noqa: E402
from .standard import (next_inspection, scheme, standard_acceptance, standard_plan, standard_reference,  # noqa: E402
                       switch)
