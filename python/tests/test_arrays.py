"""probacc2 over numpy and pandas data as they lie: strided and broadcast
arrays read in place, out=, a Series' index, numpy scalars, the seven
arguments by position, a Module sent by pickle, and Ctrl-C during a long
call."""
import os
import pickle
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import tirsolek
from conftest import random_plans

STATUS_BAD = tirsolek.STATUS_BAD_ARGUMENT


def bits(a):
    return np.asarray(a, dtype=np.float64).view(np.uint64)


def one_by_one(args, shape):
    """Each element of the broadcast as its own scalar call (the one-call path)."""
    full = [np.broadcast_to(np.asarray(a, dtype=np.float64), shape) for a in args]
    out = np.empty(shape)
    for index in np.ndindex(shape):
        out[index] = tirsolek.probacc2(*(float(a[index]) for a in full))
    return out


# Seeded plans laid out as numpy lays out views: each is read by its strides
# and must give the bits of the element-by-element calls.
_COLS, _ = random_plans(3000, seed=28)
_SIX = np.ascontiguousarray(_COLS[:6])


def _layouts():
    c = _SIX
    yield "contiguous", [c[k] for k in range(6)]
    yield "reversed", [c[k][::-1] for k in range(6)]
    yield "every third", [c[k][::3] for k in range(6)]
    yield "2-d Fortran order", [np.asfortranarray(c[k][:2400].reshape(40, 60)) for k in range(6)]
    yield "transposed", [c[k][:2400].reshape(60, 40).T for k in range(6)]
    yield "rows of a 2-d table", list(np.ascontiguousarray(c.T).T)
    yield "column against row", [c[0][:50, None], c[1][:50, None], c[2][:50, None], c[3][:50, None],
                                 c[4][:50, None], c[5][None, :70]]
    yield "size 0", [c[k][:0] for k in range(6)]
    yield "3-d with a broadcast middle axis", [c[k][:60].reshape(3, 1, 20) for k in range(5)] + [c[5][:4, None]]


@pytest.mark.parametrize("name,args", list(_layouts()), ids=[n for n, _ in _layouts()])
@pytest.mark.parametrize("threads", [1, 3])
def test_a_layout_gives_the_bits_of_the_calls_one_by_one(name, args, threads):
    shape = np.broadcast_shapes(*(a.shape for a in args))
    v = tirsolek.probacc2(*args, threads=threads)
    assert v.shape == shape and v.flags.c_contiguous
    assert np.array_equal(bits(v), bits(one_by_one(args, shape)))


def test_many_pieces_over_threads_and_the_first_refused_element_in_c_order():
    p = np.full(50_000, 0.02)
    r1 = np.full(50_000, 4.0)
    r1[[41_000, 30_001, 45_000]] = 2.0        # refused: r1 < c1 + 2
    p[12_345] = np.nan                       # missing
    v, s = tirsolek.evaluate(1, r1, 4, 50, 100, p, threads=4)
    assert np.isnan(v[[12_345, 30_001, 41_000, 45_000]]).all()
    assert s[12_345] == STATUS_BAD and s[30_001] == tirsolek.STATUS_INVALID_ARGUMENT
    assert np.count_nonzero(s) == 4 and np.count_nonzero(np.isnan(v)) == 4
    assert np.isnan(p[12_345]) and bits(p[12_345]) == bits(np.nan)  # the caller's array untouched
    with pytest.raises(ValueError, match=r"^element \(12345,\): argument 6 \(p\) refused"):
        tirsolek.probacc2(1, r1, 4, 50, 100, p, errors="raise", threads=4)
    p[12_345] = 0.02
    with pytest.raises(ValueError, match=r"^element \(30001,\): argument 2 \(r1\)"):
        tirsolek.probacc2(1, r1, 4, 50, 100, p, errors="raise", threads=4)


def test_any_nan_in_a_float64_array_is_the_missing_value():
    nans = np.array([np.nan, -np.nan, tirsolek.MISSING,
                     np.array([0x7FF0000000000001], dtype=np.uint64).view(np.float64)[0]])
    v, s = tirsolek.evaluate(1, 4, 4, 50, 100, nans)
    assert np.isnan(v).all() and (s == STATUS_BAD).all()
    words = {tirsolek.module().refusal([1, 4, 4, 50, 100, x]) for x in nans}
    assert words == {tirsolek.module().refusal([1, 4, 4, 50, 100, None])}


# ---- out= -------------------------------------------------------------------

def test_out_is_written_in_place_and_returned_strided_too():
    p = np.array([0.01, 0.02, 0.05])
    out = np.full(3, -1.0)
    assert tirsolek.probacc2(1, 4, 4, 50, 100, p, out=out) is out
    assert np.array_equal(bits(out), bits(tirsolek.probacc2(1, 4, 4, 50, 100, p)))
    wide = np.full((3, 4), -1.0)
    tirsolek.probacc2(1, 4, 4, 50, 100, p[:, None], out=wide[:, ::2])  # (3, 1) broadcast to out
    assert np.array_equal(bits(wide[:, 0]), bits(out)) and np.array_equal(bits(wide[:, 2]), bits(out))
    assert (wide[:, 1::2] == -1.0).all()
    e = tirsolek.evaluate(1, 4, 4, 50, 100, p, out=np.empty(3))
    assert np.array_equal(bits(e.value), bits(out)) and (e.status == 0).all()
    zero_d = np.empty(())
    tirsolek.probacc2(1, 4, 4, 50, 100, 0.02, out=zero_d)
    assert bits(zero_d) == bits(tirsolek.probacc2(1, 4, 4, 50, 100, 0.02))


@pytest.mark.parametrize("out,error,words", [
    (np.empty(4), ValueError, r"out has the shape \(4,\), not the arguments' broadcast shape \(3,\)"),
    (np.empty((3, 1)), ValueError, r"out has the shape \(3, 1\), not"),
    (np.empty(3, dtype=np.float32), TypeError, "out must be a float64 array"),
    (np.empty(3, dtype=">f8"), TypeError, "out must be a float64 array"),
    ([0.0, 0.0, 0.0], TypeError, "out must be a float64 array"),
    (np.broadcast_to(np.empty(1), (3,)), ValueError, "out is read-only"),
])
def test_out_must_be_a_writable_float64_array_of_the_shape(out, error, words):
    with pytest.raises(error, match=words):
        tirsolek.probacc2(1, 4, 4, 50, 100, [0.01, 0.02, 0.05], out=out)


# ---- pandas ------------------------------------------------------------------

def test_a_series_gives_a_series_with_its_index():
    pd = pytest.importorskip("pandas")
    p = pd.Series([0.01, 0.02, None], index=["x", "y", "z"], dtype="Float64")
    n1 = pd.Series([50, 50, 80], index=["x", "y", "z"])
    v = tirsolek.probacc2(1, 4, 4, n1, 100, p)
    assert isinstance(v, pd.Series) and list(v.index) == ["x", "y", "z"]
    assert np.array_equal(bits(v.to_numpy()[:2]), bits(tirsolek.probacc2(1, 4, 4, 50, 100, [0.01, 0.02])))
    assert np.isnan(v["z"])
    e = tirsolek.evaluate(1, 4, 4, 50, 100, p)
    assert list(e.status.index) == ["x", "y", "z"] and e.status["z"] == STATUS_BAD
    # A Series against a column broadcasts to 2-d: a plain array.
    assert isinstance(tirsolek.probacc2(1, 4, 4, 50, 100, np.array([[0.01], [0.02]]) + 0 * n1.to_numpy()),
                      np.ndarray)


def test_series_with_different_indexes_are_refused():
    pd = pytest.importorskip("pandas")
    a = pd.Series([0.01, 0.02], index=[0, 1])
    b = pd.Series([50.0, 80.0], index=[1, 0])
    with pytest.raises(ValueError, match="different indexes"):
        tirsolek.probacc2(1, 4, 4, b, 100, a)


# ---- numpy scalars, positional lot, pickle ------------------------------------

@pytest.mark.parametrize("p", [0.02, np.float64(0.02), np.float32(0.02), np.array(0.02), np.array(0.02, np.float32)],
                         ids=["float", "float64", "float32", "0-d", "0-d float32"])
@pytest.mark.parametrize("n1", [50, np.int64(50), np.uint16(50), np.array(50)], ids=["int", "int64", "uint16", "0-d"])
def test_numpy_scalars_give_a_float_with_the_bits_of_an_array_element(p, n1):
    v = tirsolek.probacc2(1, 4, 4, n1, 100, p)
    assert type(v) is float
    assert bits(v) == bits(tirsolek.probacc2(1, 4, 4, [float(n1)], 100, [float(p)])[0])
    assert tirsolek.evaluate(1, 2, 4, n1, 100, p).status == tirsolek.STATUS_INVALID_ARGUMENT


def test_the_seven_arguments_by_position_are_the_lot_size_model():
    by_name = tirsolek.probacc2(1, 4, 4, 50, 100, D=[5, 10], N=1000)
    assert np.array_equal(bits(tirsolek.probacc2(1, 4, 4, 50, 100, [5, 10], 1000)), bits(by_name))
    assert tirsolek.evaluate(1, 4, 4, 50, 100, 10, 1000).value == tirsolek.probacc2(1, 4, 4, 50, 100, D=10, N=1000)
    with pytest.raises(TypeError, match=r"by position \(c1, r1, c2, n1, n2, D, N\) or as D= and N="):
        tirsolek.probacc2(1, 4, 4, 50, 100, 10, 1000, N=1000)
    with pytest.raises(TypeError, match=r"6 arguments .* or 7 .*, not 8"):
        tirsolek.probacc2(1, 4, 4, 50, 100, 10, 1000, 3)


def test_a_module_pickles_by_its_path_and_evaluates_alike():
    m = tirsolek.module()
    again = pickle.loads(pickle.dumps(m))
    assert isinstance(again, tirsolek.Module) and again.path == m.path and again is not m
    p = np.linspace(0, 0.1, 11)
    assert np.array_equal(bits(again.probacc2(1, 4, 4, 50, 100, p)), bits(m.probacc2(1, 4, 4, 50, 100, p)))


# ---- Ctrl-C ---------------------------------------------------------------------

LONG_CALL = r"""
import sys, time
import signal
import numpy as np
import tirsolek
# Python's own handler, even where this process was started with SIGINT
# ignored (a background job of a shell).
signal.signal(signal.SIGINT, signal.default_int_handler)
p = np.full(1_000_000, 0.002)   # about 80 us a row: a call of a minute or more
print("go", flush=True)
try:
    tirsolek.probacc2(1000, 3000, 4000, 1e6, 1e6, p, threads=int(sys.argv[1]))
    print("finished", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""


@pytest.mark.parametrize("threads", [1, 2])
def test_ctrl_c_stops_a_long_call(threads):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    child = subprocess.Popen([sys.executable, "-c", LONG_CALL, str(threads)], stdout=subprocess.PIPE, text=True,
                             env=env)
    try:
        assert child.stdout.readline() == "go\n"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        # A generous bound: the call itself would take far longer.
        rest, _ = child.communicate(timeout=20)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert rest == "interrupted\n" and child.returncode == 0
