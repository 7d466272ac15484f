"""Shared fixtures: the built tool (for comparisons with its output) and
seeded random plans of both models.

Plain `pytest` runs these tests too: without PYTHONPATH the package comes
from the repository's build tree (build/python), and the tool is the one
of the package's build (BUILD/probacc2 beside BUILD/python) unless
TIRSOLEK_TOOL names another. A test that needs the tool fails with where
it was looked for when it is not there; none is skipped for it."""
import os
import subprocess
import sys

import numpy as np
import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

try:
    import tirsolek
except ImportError:
    _built = os.path.join(REPO, "build", "python")
    if not os.path.isfile(os.path.join(_built, "tirsolek", "__init__.py")):
        raise ImportError(f"the package tirsolek is not importable, nor built in {_built}: "
                          "run 'make build', or set PYTHONPATH to a build's python directory") from None
    sys.path.insert(0, _built)
    # The interpreters the tests start find it too.
    os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [_built, os.environ.get("PYTHONPATH")]))
    import tirsolek


def tool_path():
    """The tool the package's results are compared with, and where it came from."""
    named = os.environ.get("TIRSOLEK_TOOL", "")
    if named:
        return named, "TIRSOLEK_TOOL"
    package = os.path.dirname(os.path.abspath(tirsolek.__file__))
    return os.path.join(os.path.dirname(os.path.dirname(package)), "probacc2"), f"the build of {package}"


@pytest.fixture(scope="session")
def tool():
    """The probacc2 tool of the same build, which the package's results are
    compared with."""
    path, source = tool_path()
    if not os.access(path, os.X_OK):
        pytest.fail(f"the probacc2 tool is not at {path} ({source}): build it ('make build') "
                    "or name it with TIRSOLEK_TOOL", pytrace=False)
    return path


def run_tool(tool, *args, input_text=None):
    return subprocess.run([tool, *args], input=input_text, capture_output=True, text=True, timeout=600)


SAMPLE_SIZES = np.array([1, 2, 5, 8, 13, 20, 32, 50, 80, 125, 200, 315, 500, 1250])
LOT_SIZES = np.array([10, 50, 500, 1000, 5000, 10000, 100000])


def random_plans(rows, seed):
    """rows plans, about 60 % binomial and 40 % lot-size: mostly valid and
    realistic, with refusals of every argument (negative values, r1 < c1 +
    2, c2 <= c1, zero sample sizes, p > 1, lots too small), missing values
    (NaN), fractions, infinities and values out of the models' reach.
    Returns (columns of shape (7, rows) with N = NaN on binomial rows, a
    mask of the lot-size rows)."""
    rng = np.random.default_rng(seed)
    c1 = rng.integers(0, 6, rows).astype(float)
    # About one plan in twenty with r1 < c1 + 2, and as many with c2 <= c1.
    r1 = c1 + np.where(rng.random(rows) < 0.05, rng.integers(0, 2, rows), rng.integers(2, 6, rows))
    c2 = c1 + np.where(rng.random(rows) < 0.05, rng.integers(-1, 1, rows), rng.integers(1, 7, rows))
    n1 = rng.choice(SAMPLE_SIZES, rows).astype(float)
    n2 = np.where(rng.random(rows) < 0.5, n1, 2 * n1)
    p = np.round(rng.random(rows) * 0.15, 4)
    lot = rng.random(rows) < 0.4
    N = np.maximum(rng.choice(LOT_SIZES, rows), n1 + n2).astype(float)
    N = np.where(rng.random(rows) < 0.03, np.floor((n1 + n2) * 0.7), N)  # too small a lot
    D = np.floor(rng.random(rows) * N * 0.12)
    D = np.where(rng.random(rows) < 0.01, N + 1, D)  # more defectives than the lot holds
    sixth = np.where(lot, D, p)
    cols = np.vstack([c1, r1, c2, n1, n2, sixth, np.where(lot, N, np.nan)])

    def spoil(fraction, values):
        # A random argument of a random fraction of the rows gets one of values.
        hit = np.flatnonzero(rng.random(rows) < fraction)
        arg = rng.integers(0, 6, hit.size)
        arg = np.where(lot[hit] & (rng.random(hit.size) < 0.2), 6, arg)
        cols[arg, hit] = rng.choice(values, hit.size)

    spoil(0.02, np.array([np.nan]))                                     # missing
    spoil(0.01, np.array([-1.0, -0.5, -1e300, -0.0]))                   # negative
    spoil(0.01, np.array([np.inf, -np.inf]))                            # not finite
    spoil(0.01, np.array([3e9, 2147483648.0, 1e15, 1e300, 1.7976931348623157e308]))  # out of reach
    spoil(0.01, np.array([1.5, 2.25, 0.999, 1e-300, 5e-324]))          # fractions and tiny values
    spoil(0.005, np.array([1.0000001, 2.0, 1e10]))                      # p above 1 (and sizes)
    return cols, lot
