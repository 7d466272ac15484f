"""tirsolek.dask on a dask.distributed cluster of two worker processes: a
million rows, the same bits as in this process, each worker loading the
module once, and a clean shutdown, within a bound."""
import numpy as np
import pytest

import tirsolek
from conftest import random_plans

da = pytest.importorskip("dask.array", reason="dask is not installed")
distributed = pytest.importorskip("distributed", reason="dask.distributed is not installed")
import tirsolek.dask  # noqa: E402

ROWS = 1_000_000
BOUND_S = 180


def test_a_million_rows_on_two_worker_processes():
    cols, lot = random_plans(ROWS, seed=24)
    b = ~lot
    binomial = [np.ascontiguousarray(c) for c in cols[:6, b]]
    lots = [np.ascontiguousarray(c) for c in cols[:7, lot]]
    expected6 = tirsolek.evaluate(*binomial)
    expected7 = tirsolek.evaluate(*lots[:5], D=lots[5], N=lots[6])

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        chunks = 100_000
        d6 = [da.from_array(c, chunks=chunks) for c in binomial]
        d7 = [da.from_array(c, chunks=chunks) for c in lots]
        futures = client.compute([tirsolek.dask.probacc2(*d6), tirsolek.dask.status(*d6),
                                  tirsolek.dask.probacc2(*d7[:5], D=d7[5], N=d7[6]),
                                  tirsolek.dask.status(*d7[:5], D=d7[5], N=d7[6])])
        distributed.wait(futures, timeout=BOUND_S)
        v6, s6, v7, s7 = client.gather(futures, errors="raise")
        states = client.run(tirsolek.dask.worker_state)
        assert len(states) == 2
        for state in states.values():
            assert state["loads"] == 1
            assert state["file"].endswith("tirsolek.so")
    assert np.array_equal(v6.view(np.uint64), expected6.value.view(np.uint64))
    assert np.array_equal(s6, expected6.status)
    assert np.array_equal(v7.view(np.uint64), expected7.value.view(np.uint64))
    assert np.array_equal(s7, expected7.status)


def test_a_dask_dataframe_batch_is_the_pandas_batch():
    pd = pytest.importorskip("pandas")
    dd = pytest.importorskip("dask.dataframe")
    cols, lot = random_plans(20_000, seed=25)
    frame = pd.DataFrame({k: cols[i, ~lot] for i, k in enumerate(["c1", "r1", "c2", "n1", "n2", "p"])})
    frame["id"] = np.arange(len(frame))
    got = tirsolek.dask.batch(dd.from_pandas(frame, npartitions=4)).compute(scheduler="sync")
    want = tirsolek.batch(frame)
    assert np.array_equal(got["result"].to_numpy().view(np.uint64), want["result"].to_numpy().view(np.uint64))
    assert got["status"].tolist() == want["status"].tolist()
    assert got["message"].tolist() == want["message"].tolist()
