"""tirsolek.probacc2 and tirsolek.evaluate: values, broadcasting, refusals
in the tool's words, missing values, the module's identification, threads
and the interpreter lock."""
import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import tirsolek
from conftest import random_plans, run_tool


def bits(a):
    return np.asarray(a, dtype=np.float64).view(np.uint64)


def test_the_readme_example():
    assert repr(tirsolek.probacc2(1, 4, 4, 50, 100, 0.02)) == "0.885966523808007"
    assert type(tirsolek.probacc2(1, 4, 4, 50, 100, 0.02)) is float


def test_every_argument_broadcasts_and_each_element_is_the_scalar_call():
    c1 = np.array([[0], [1]])            # (2, 1)
    p = np.array([0.01, 0.02, 0.05])      # (3,)
    v = tirsolek.probacc2(c1, 4, 4, 50, np.array([[[50]], [[100]]]), p)
    assert v.shape == (2, 2, 3) and v.dtype == np.float64
    for i, j, k in np.ndindex(v.shape):
        one = tirsolek.probacc2(int(c1[j, 0]), 4, 4, 50, [50, 100][i], float(p[k]))
        assert bits(v[i, j, k]) == bits(one)


def test_lot_size_model_and_the_tool_agree(tool):
    v = tirsolek.probacc2(1, 4, 4, 50, 100, D=[0, 10, 50], N=1000)
    for D, value in zip([0, 10, 50], v):
        out = run_tool(tool, "1", "4", "4", "50", "100", str(D), "1000").stdout.strip()
        assert bits(float(out)) == bits(value)


REFUSALS = [
    # args, status, the tool's words
    ((1, 2, 4, 50, 100, 0.02), 120836,
     "argument 2 (r1) refused: the rejection number must be at least c1 + 2 (here c1 = 1, r1 = 2); "
     "status 120836 (invalid argument)"),
    ((1, 4, 1, 50, 100, 0.02), 120836, "argument 3 (c2) refused: c2 must be greater than c1"),
    ((1, 4, 4, 50, -3, 0.02), 120836, "argument 5 (n2) refused: the value must not be negative (here -3)"),
    ((1, 4, 4, 50, 100, 1.5), 120836, "argument 6 (p) refused: p must not exceed 1 (here p = 1.5)"),
    ((1, 4, 4, 50, 100, None), 120833, "argument 6 (p) refused: the value is missing; status 120833 (bad argument)"),
    ((1, 4, 4, np.nan, 100, 0.1), 120833, "argument 4 (n1) refused: the value is missing"),
    ((1, 4, 4, 50, 100, np.inf), 120833, "argument 6 (p) refused: the value is not finite (here inf)"),
    ((1, 4, 4, 3e9, 100, 0.1), 120833, "out of its reach"),
]


@pytest.mark.parametrize("args, status, words", REFUSALS)
def test_a_refused_element_is_nan_its_status_and_the_tools_words(args, status, words):
    value, got = tirsolek.evaluate(*args)
    assert np.isnan(value) and got == status
    with pytest.raises(ValueError) as raised:
        tirsolek.probacc2(*args, errors="raise")
    assert str(raised.value).startswith("element (): ")
    assert words in str(raised.value)


def test_errors_raise_names_the_first_refused_element_by_its_index(tool):
    r1 = np.array([[4, 4, 4], [4, 2, 4]])
    with pytest.raises(ValueError, match=r"^element \(1, 1\): argument 2 \(r1\) refused: the rejection number"):
        tirsolek.probacc2(1, r1, 4, 50, 100, 0.02, errors="raise")
    # The same words as the tool's own refusal of the call.
    words = run_tool(tool, "1", "2", "4", "50", "100", "0.02").stderr
    try:
        tirsolek.probacc2(1, r1, 4, 50, 100, 0.02, errors="raise")
    except ValueError as e:
        assert str(e).split(": ", 1)[1].split("; status")[0] in words


def test_missing_values_are_the_hosts_missing_value():
    pd = pytest.importorskip("pandas")
    for missing in (None, np.nan, float("nan"), pd.NA):
        assert tirsolek.evaluate(1, 4, 4, 50, 100, missing).status == tirsolek.STATUS_BAD_ARGUMENT
        e = tirsolek.evaluate(1, 4, 4, 50, 100, [0.02, missing])
        assert e.status.tolist() == [0, tirsolek.STATUS_BAD_ARGUMENT]
    assert bits(tirsolek.MISSING) == 0xFFFFD10000000000
    p = pd.Series([0.02, None], dtype="Float64")
    assert tirsolek.evaluate(1, 4, 4, 50, 100, p).status.tolist() == [0, tirsolek.STATUS_BAD_ARGUMENT]
    n = pd.Series([50, None], dtype="Int64")
    assert tirsolek.evaluate(1, 4, 4, n, 100, 0.02).status.tolist() == [0, tirsolek.STATUS_BAD_ARGUMENT]


def test_version_and_identification_as_the_tool_gives_them(tool):
    lines = run_tool(tool, "--version").stdout.splitlines()
    assert lines[0] == f"probacc2 {tirsolek.__version__}"
    info = tirsolek.module_info()
    assert lines[1] == info.version_line()
    assert info.platform and info.release and info.build_date
    assert os.path.samefile(info.file, os.path.join(os.path.dirname(tirsolek.__file__), "tirsolek.so"))


def test_another_module_file_by_argument_and_by_environment(tmp_path):
    here = os.path.join(os.path.dirname(tirsolek.__file__), "tirsolek.so")
    copy = tmp_path / "copy.so"
    copy.write_bytes(open(here, "rb").read())
    m = tirsolek.Module(str(copy))
    assert m.info().file == str(copy)
    assert bits(m.probacc2(1, 4, 4, 50, 100, 0.02)) == bits(tirsolek.probacc2(1, 4, 4, 50, 100, 0.02))
    with pytest.raises(OSError, match="cannot load the module"):
        tirsolek.Module(str(tmp_path / "absent.so"))
    code = "import tirsolek; print(tirsolek.module().path, tirsolek.probacc2(1, 4, 4, 50, 100, 0.02))"
    env = dict(os.environ, TIRSOLEK_MODULE=str(copy))
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=60)
    assert out.stdout.split() == [str(copy), "0.885966523808007"], out.stderr


def test_a_bare_module_name_is_the_file_in_the_current_directory(tmp_path, monkeypatch):
    here = os.path.join(os.path.dirname(tirsolek.__file__), "tirsolek.so")
    (tmp_path / "libm.so.6").write_bytes(open(here, "rb").read())
    monkeypatch.chdir(tmp_path)
    # A system library's name: the file here is loaded, never the one the
    # loader would find on its path.
    m = tirsolek.Module("libm.so.6")
    assert m.info().file == os.path.realpath(tmp_path / "libm.so.6")
    assert m.info().release == tirsolek.module_info().release
    with pytest.raises(OSError, match="cannot load the module libc.so.6: No such file or directory"):
        tirsolek.Module("libc.so.6")


def test_concurrent_calls_from_python_threads_give_the_same_bits():
    cols, lot = random_plans(100_000, seed=22)
    args = cols[:6, ~lot]
    expected = tirsolek.evaluate(*args, threads=1)
    results = [None] * 8

    def work(t):
        results[t] = tirsolek.evaluate(*args, threads=2)

    threads = [threading.Thread(target=work, args=(t,)) for t in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for r in results:
        assert np.array_equal(bits(r.value), bits(expected.value))
        assert np.array_equal(r.status, expected.status)


def test_the_interpreter_lock_is_released_while_evaluating():
    cols, lot = random_plans(600_000, seed=23)
    args = [np.ascontiguousarray(c) for c in cols[:6, ~lot]]
    started, done = threading.Event(), threading.Event()

    def work():
        started.set()
        tirsolek.evaluate(*args, threads=1)
        done.set()

    t = threading.Thread(target=work)
    t.start()
    started.wait()
    spins = 0
    while not done.is_set():
        spins += 1
    t.join()
    # With the lock held for the whole evaluation this thread would get
    # only the few switch intervals before and after it.
    assert spins > 10_000
