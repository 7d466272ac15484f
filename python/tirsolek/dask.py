"""PROBACC2 over Dask arrays and Dask DataFrames.

Each block (or partition) is evaluated by :func:`tirsolek.probacc2` (or
:func:`tirsolek.batch`) in whichever process holds it. On a
``dask.distributed`` cluster every worker process imports tirsolek and loads
the module once, at its first block; the values are the module's bits, the
same as in one process.

>>> import dask.array as da
>>> import tirsolek.dask
>>> p = da.linspace(0, 0.1, 1000, chunks=250)
>>> tirsolek.dask.probacc2(1, 4, 4, 50, 100, p).compute()[:2]  # doctest: +SKIP
array([1.        , 0.99999992])
"""
from __future__ import annotations

from typing import Any, Dict, Optional, Tuple

import numpy as np

import dask.array as da

import tirsolek
from tirsolek import NOT_GIVEN, ArrayLike


def _evaluate_block(*args: np.ndarray, count: int, threads: int, part: str) -> np.ndarray:
    # The blocks of broadcast arrays all have the same shape.
    plan, rest = args[:5], args[5:]
    if count == 6:
        e = tirsolek.evaluate(*plan, rest[0], threads=threads)
    else:
        e = tirsolek.evaluate(*plan, D=rest[0], N=rest[1], threads=threads)
    if part == "value":
        return np.asarray(e.value, dtype=np.float64)
    return np.asarray(e.status, dtype=np.int32)


def _map(part: str, c1, r1, c2, n1, n2, p, D, N, threads: int, dtype, name: Optional[str]) -> "da.Array":
    tirsolek._arguments(c1, r1, c2, n1, n2, p, D, N)  # p, or D and N
    args: Tuple[Any, ...]
    if p is not NOT_GIVEN:
        args, count = (c1, r1, c2, n1, n2, p), 6
    else:
        args, count = (c1, r1, c2, n1, n2, D, N), 7
    names = ("c1", "r1", "c2", "n1", "n2") + (("p",) if count == 6 else ("D", "N"))
    # Numbers, lists and numpy arrays read as tirsolek.probacc2 reads them
    # (text refused, None, NaN, pandas.NA and masked elements missing);
    # the blocks of a Dask array go through it too.
    arrays = [a if isinstance(a, da.Array) else da.from_array(tirsolek._as_float64(n, a))
              for n, a in zip(names, args)]
    arrays = da.broadcast_arrays(*arrays)
    extra = {"name": name} if name is not None else {}
    return da.map_blocks(_evaluate_block, *arrays, count=count, threads=threads, part=part, dtype=dtype, **extra)


def probacc2(c1: ArrayLike, r1: ArrayLike, c2: ArrayLike, n1: ArrayLike, n2: ArrayLike,
             p: ArrayLike = NOT_GIVEN, *, D: ArrayLike = NOT_GIVEN, N: ArrayLike = NOT_GIVEN,
             threads: int = 1, name: Optional[str] = None) -> "da.Array":
    """:func:`tirsolek.probacc2` over Dask arrays (and numbers or numpy
    arrays, which broadcast against them): a lazy float64 Dask array, NaN
    where the module refuses an element. Each block is evaluated on
    ``threads`` threads (default 1: Dask runs blocks side by side).
    ``name`` names the result in the graph (as ``dask.array.map_blocks``
    does; by default it is derived from the arguments, so that the same
    request is the same result to Dask).

    >>> import dask.array as da
    >>> tirsolek.dask.probacc2(1, 4, 4, 50, 100, da.from_array([0.02])).compute()
    array([0.88596652])
    """
    return _map("value", c1, r1, c2, n1, n2, p, D, N, threads, np.float64, name)


def status(c1: ArrayLike, r1: ArrayLike, c2: ArrayLike, n1: ArrayLike, n2: ArrayLike,
           p: ArrayLike = NOT_GIVEN, *, D: ArrayLike = NOT_GIVEN, N: ArrayLike = NOT_GIVEN,
           threads: int = 1, name: Optional[str] = None) -> "da.Array":
    """The module's status of each element as a lazy int32 Dask array (0
    where evaluated), the companion of :func:`probacc2`.

    >>> import dask.array as da
    >>> tirsolek.dask.status(1, da.from_array([4, 2]), 4, 50, 100, 0.02).compute()
    array([     0, 120836], dtype=int32)
    """
    return _map("status", c1, r1, c2, n1, n2, p, D, N, threads, np.int32, name)


def _batch_partition(frame: Any, threads: int) -> Any:
    return tirsolek.batch(frame, threads=threads)


def batch(frame: Any, *, threads: int = 1) -> Any:
    """:func:`tirsolek.batch` over a Dask DataFrame, partition by partition:
    the same rows with ``result``, ``status`` and ``message`` added.

    >>> import dask.dataframe as dd, pandas as pd
    >>> df = pd.DataFrame({"c1": [1, 1], "r1": [4, 2], "c2": 4, "n1": 50, "n2": 100, "p": 0.02})
    >>> tirsolek.dask.batch(dd.from_pandas(df, npartitions=1)).compute()["status"].tolist()
    [0, 120836]
    """
    import pandas as pd

    meta = frame._meta.copy()
    meta["result"] = pd.Series([], dtype=np.float64)
    meta["status"] = pd.Series([], dtype="Int32")
    meta["message"] = pd.Series([], dtype=object)
    return frame.map_partitions(_batch_partition, threads, meta=meta)


def worker_state() -> Dict[str, Any]:
    """This process's module: its file and how many times tirsolek loaded a
    default module here (1 once a block ran). Run it on every worker with
    ``client.run(tirsolek.dask.worker_state)``.

    >>> tirsolek.dask.worker_state()["loads"] >= 0
    True
    """
    return {"loads": tirsolek._loads,
            "file": tirsolek._default.path if tirsolek._default is not None else None}
