"""Every kind of bad input gives a result or a clear TypeError/ValueError,
never a crash."""
import numpy as np
import pytest

import tirsolek

P = 0.02


def ro(a):
    a = np.array(a, dtype=np.float64)
    a.setflags(write=False)
    return a


CASES = [
    # name, call, expected: an exception type, or a function checking the result
    ("shapes that cannot broadcast", lambda: tirsolek.probacc2([1, 1, 1], 4, 4, [50, 60], 100, P),
     ValueError),
    ("a string", lambda: tirsolek.probacc2("1", 4, 4, 50, 100, P), TypeError),
    ("an array of strings", lambda: tirsolek.probacc2(np.array(["1", "2"]), 4, 4, 50, 100, P), TypeError),
    ("a list with a string", lambda: tirsolek.probacc2([1, "x"], 4, 4, 50, 100, P), TypeError),
    ("bytes", lambda: tirsolek.probacc2(b"1", 4, 4, 50, 100, P), TypeError),
    ("an object", lambda: tirsolek.probacc2(object(), 4, 4, 50, 100, P), TypeError),
    ("a dict", lambda: tirsolek.probacc2({"c1": 1}, 4, 4, 50, 100, P), TypeError),
    ("objects in an array", lambda: tirsolek.probacc2(np.array([1, object()], dtype=object), 4, 4, 50, 100, P),
     TypeError),
    ("float128", lambda: tirsolek.probacc2(np.array([1], dtype=np.longdouble), 4, 4, 50, 100, P), TypeError),
    ("a longdouble scalar in a list", lambda: tirsolek.probacc2([np.longdouble(1)], 4, 4, 50, 100, P), TypeError),
    ("complex", lambda: tirsolek.probacc2(1 + 0j, 4, 4, 50, 100, P), TypeError),
    ("bools", lambda: tirsolek.probacc2(np.array([True]), 4, 4, 50, 100, P), TypeError),
    ("a bool", lambda: tirsolek.probacc2(True, 4, 4, 50, 100, P), TypeError),
    ("datetimes", lambda: tirsolek.probacc2(np.array(["2024-01-01"], dtype="datetime64[D]"), 4, 4, 50, 100, P),
     TypeError),
    ("a ragged list", lambda: tirsolek.probacc2([[1, 2], [3]], 4, 4, 50, 100, P), ValueError),
    ("an int beyond any double", lambda: tirsolek.probacc2(10 ** 400, 4, 4, 50, 100, P), ValueError),
    ("p and D together", lambda: tirsolek.probacc2(1, 4, 4, 50, 100, P, D=1, N=1000), TypeError),
    ("D without N", lambda: tirsolek.probacc2(1, 4, 4, 50, 100, D=1), TypeError),
    ("neither p nor D", lambda: tirsolek.probacc2(1, 4, 4, 50, 100), TypeError),
    ("an unknown errors mode", lambda: tirsolek.probacc2(1, 4, 4, 50, 100, P, errors="ignore"), ValueError),
    ("no threads", lambda: tirsolek.probacc2(1, 4, 4, 50, 100, P, threads=0), ValueError),
    ("threads as text", lambda: tirsolek.probacc2(1, 4, 4, 50, 100, P, threads="2"), TypeError),
    # Results.
    ("negative sizes", lambda: tirsolek.evaluate(1, 4, 4, [-50, 50], 100, P),
     lambda e: np.isnan(e.value[0]) and e.status.tolist() == [tirsolek.STATUS_INVALID_ARGUMENT, 0]),
    ("a non-contiguous array", lambda: tirsolek.probacc2(1, 4, 4, 50, 100, np.linspace(0, 0.1, 20)[::3]),
     lambda v: np.array_equal(v, tirsolek.probacc2(1, 4, 4, 50, 100, np.linspace(0, 0.1, 20)[::3].copy()))),
    ("a transposed array", lambda: tirsolek.probacc2(np.array([[0, 1], [1, 2]]).T, 4, 4, 50, 100, P),
     lambda v: v.shape == (2, 2) and v[0, 1] == tirsolek.probacc2(1, 4, 4, 50, 100, P)),
    ("read-only arrays", lambda: tirsolek.probacc2(ro([1]), ro([4]), 4, 50, 100, ro([P])),
     lambda v: v.tolist() == [tirsolek.probacc2(1, 4, 4, 50, 100, P)]),
    ("empty arrays", lambda: tirsolek.evaluate(np.array([]), 4, 4, 50, 100, P),
     lambda e: e.value.shape == (0,) and e.status.shape == (0,)),
    ("an empty broadcast", lambda: tirsolek.probacc2(np.zeros((3, 0)), 4, 4, 50, 100, [P] * 0),
     lambda v: v.shape == (3, 0)),
    ("0-d arrays", lambda: tirsolek.probacc2(np.array(1), np.array(4), 4, 50, 100, np.array(P)),
     lambda v: type(v) is float and v == tirsolek.probacc2(1, 4, 4, 50, 100, P)),
    ("big-endian doubles", lambda: tirsolek.probacc2(np.array([1], dtype=">f8"), 4, 4, 50, 100, P),
     lambda v: v.tolist() == [tirsolek.probacc2(1, 4, 4, 50, 100, P)]),
    ("float32 and int8", lambda: tirsolek.probacc2(np.int8(1), 4, 4, 50, 100, np.float32(0.5)),
     lambda v: v == tirsolek.probacc2(1, 4, 4, 50, 100, 0.5)),
    ("the largest uint64", lambda: tirsolek.evaluate(np.uint64(2 ** 64 - 1), 4, 4, 50, 100, P),
     lambda e: e.status == tirsolek.STATUS_BAD_ARGUMENT or e.status == tirsolek.STATUS_INVALID_ARGUMENT),
    ("a huge float", lambda: tirsolek.evaluate(1, 4, 4, 50, 1e308, P),
     lambda e: np.isnan(e.value) and e.status == tirsolek.STATUS_BAD_ARGUMENT),
    ("a fraction object", lambda: tirsolek.probacc2(__import__("fractions").Fraction(1), 4, 4, 50, 100, P),
     lambda v: v == tirsolek.probacc2(1, 4, 4, 50, 100, P)),
]


@pytest.mark.parametrize("name, call, expected", CASES, ids=[c[0] for c in CASES])
def test_bad_input(name, call, expected):
    if isinstance(expected, type) and issubclass(expected, Exception):
        with pytest.raises(expected):
            call()
    else:
        assert expected(call())


def test_the_extension_checks_its_own_columns():
    s = tirsolek.module()._session
    col = np.zeros(3)
    with pytest.raises(ValueError):
        s.evaluate([col] * 5, 1)  # too few arguments
    with pytest.raises(ValueError):
        s.evaluate([col] * 8, 1)
    with pytest.raises(TypeError):
        s.evaluate([col] * 5 + [np.zeros(3, dtype=np.float32)], 1)
    with pytest.raises(TypeError):
        s.evaluate([col] * 5 + [np.zeros(6)[::2]], 1)
    with pytest.raises(ValueError):
        s.evaluate([col] * 5 + [np.zeros(4)], 1)
    with pytest.raises(ValueError):
        s.evaluate([np.zeros((3, 1))] * 6, 1)
    with pytest.raises(ValueError):
        s.evaluate([col] * 6, 0)
