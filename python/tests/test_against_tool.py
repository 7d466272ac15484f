"""tirsolek.evaluate against the tool's batch on the same rows: a million
seeded random plans of both models, with refusals, missing values and
values out of reach; every status, every value's bits and every refusal's
text must agree."""
import csv
import math
import os

import numpy as np

import tirsolek
from conftest import random_plans, run_tool

ROWS = 1_000_000


def field(v):
    return "." if math.isnan(v) else repr(v)


def test_a_million_random_plans_match_the_tool_batch(tool, tmp_path):
    cols, lot = random_plans(ROWS, seed=20)
    path = tmp_path / "plans.csv"
    rows = cols.T.tolist()
    with open(path, "w") as f:
        f.write("c1,r1,c2,n1,n2,p_or_D,N\n")
        f.writelines(",".join(map(field, r if is_lot else r[:6])) + "\n" for r, is_lot in zip(rows, lot.tolist()))
    out = tmp_path / "out.csv"
    with open(out, "w") as sink:
        result = __import__("subprocess").run([tool, "batch", str(path), "--threads", "8"], stdout=sink,
                                              stderr=__import__("subprocess").PIPE, text=True, timeout=600)
    assert result.returncode in (0, 2, 3), result.stderr

    tool_value = np.full(ROWS, np.nan)
    tool_status = np.zeros(ROWS, dtype=np.int64)
    tool_message = [""] * ROWS
    with open(out, newline="") as f:
        reader = csv.reader(f)
        head = next(reader)
        assert head[-3:] == ["result", "status", "message"]
        for i, r in enumerate(reader):
            if r[-3]:
                tool_value[i] = float(r[-3])
            tool_status[i] = int(r[-2])
            tool_message[i] = r[-1]
        assert i == ROWS - 1

    value = np.full(ROWS, np.nan)
    status = np.zeros(ROWS, dtype=np.int64)
    b = ~lot
    e6 = tirsolek.evaluate(*cols[:6, b])
    e7 = tirsolek.evaluate(*cols[:5, lot], D=cols[5, lot], N=cols[6, lot])
    value[b], status[b] = e6.value, e6.status
    value[lot], status[lot] = e7.value, e7.status

    assert np.array_equal(status, tool_status)
    ok = status == 0
    assert np.array_equal(value[ok].view(np.uint64), tool_value[ok].view(np.uint64))
    assert np.isnan(value[~ok]).all() and np.isnan(tool_value[~ok]).all()
    # Both models, every status and a fair share of refusals were exercised.
    assert {0, tirsolek.STATUS_BAD_ARGUMENT, tirsolek.STATUS_INVALID_ARGUMENT} <= set(np.unique(status).tolist())
    assert 0.05 < (~ok).mean() < 0.5

    m = tirsolek.module()
    for i in np.flatnonzero(~ok):
        args = cols[:7 if lot[i] else 6, i].tolist()
        assert m.refusal(args) == tool_message[i], (i, args)


def test_threads_do_not_change_a_bit():
    cols, lot = random_plans(200_000, seed=21)
    b = ~lot
    one = tirsolek.evaluate(*cols[:6, b], threads=1)
    many = tirsolek.evaluate(*cols[:6, b], threads=8)
    assert np.array_equal(one.value.view(np.uint64), many.value.view(np.uint64))
    assert np.array_equal(one.status, many.status)
