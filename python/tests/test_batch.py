"""tirsolek.batch against the tool's batch on the same rows: columns by
header name with pass-through columns, by position with both models, text
fields read as the tool reads them."""
import csv
import io

import numpy as np
import pytest

import tirsolek
from conftest import run_tool

pd = pytest.importorskip("pandas")


def tool_rows(tool, text):
    out = run_tool(tool, "batch", "-", input_text=text)
    assert out.returncode in (0, 1, 2, 3), out.stderr
    return list(csv.DictReader(io.StringIO(out.stdout)))


def check_same(frame, rows):
    assert len(frame) == len(rows)
    for (_, got), want in zip(frame.iterrows(), rows):
        if want["result"]:
            assert np.float64(got["result"]).view(np.uint64) == np.float64(float(want["result"])).view(np.uint64)
        else:
            assert np.isnan(got["result"])
        assert ("" if pd.isna(got["status"]) else str(got["status"])) == want["status"]
        assert got["message"] == want["message"]


BY_NAME = """lot,N,n2,c1,D,r1,c2,n1,note
A,1000,100,1,10,4,4,50,first
B,1000,100,1,10,2,4,50,r1 too small
C,.,100,1,10,4,4,50,missing N
D,120,100,1,10,4,4,50,lot too small
E,1000,100,x1,10,4,4,50,not a number
"""


def test_columns_by_name_with_pass_through_columns(tool):
    frame = pd.read_csv(io.StringIO(BY_NAME), na_values=["."], dtype={"c1": object})
    out = tirsolek.batch(frame)
    assert list(out.columns) == list(frame.columns) + ["result", "status", "message"]
    assert out["note"].tolist() == frame["note"].tolist()
    check_same(out, tool_rows(tool, BY_NAME))


POSITIONAL = """c1,r1,c2,n1,n2,p_or_D,N
1,4,4,50,100,0.02
1,4,4,50,100,10,1000
0,2,1,5,5,0.1
0,2,1,5,5,7,4
2,5,6,80,160,1e-300
"""


def test_columns_by_position_mix_the_models_by_n(tool):
    frame = pd.read_csv(io.StringIO(POSITIONAL))
    check_same(tirsolek.batch(frame), tool_rows(tool, POSITIONAL))


def test_frames_that_cannot_be_read():
    with pytest.raises(ValueError, match="no column"):
        tirsolek.batch(pd.DataFrame({"c1": [1], "r1": [4], "c2": [4], "n1": [50], "p": [0.1]}))
    with pytest.raises(ValueError, match="both p"):
        tirsolek.batch(pd.DataFrame({k: [1] for k in ["c1", "r1", "c2", "n1", "n2", "p", "D", "N"]}))
    with pytest.raises(ValueError, match="already has a column 'status'"):
        tirsolek.batch(pd.DataFrame({k: [1] for k in ["c1", "r1", "c2", "n1", "n2", "p", "status"]}))
    with pytest.raises(ValueError, match="expected 6 columns"):
        tirsolek.batch(pd.DataFrame(np.zeros((2, 5))))


def test_an_empty_frame():
    out = tirsolek.batch(pd.DataFrame({k: [] for k in ["c1", "r1", "c2", "n1", "n2", "p"]}))
    assert len(out) == 0 and list(out.columns)[-3:] == ["result", "status", "message"]
