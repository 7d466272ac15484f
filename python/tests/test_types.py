"""The extension's stub (tirsolek/_tirsolek.pyi), which mypy checks the
package against, names what the extension has; and a call mypy found
broken stays mended."""
import ast
import inspect
import os

import numpy as np

import tirsolek
from tirsolek import _tirsolek

STUB = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tirsolek", "_tirsolek.pyi")


def stub_names():
    with open(STUB, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    top, session = set(), set()
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            top.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            top.add(node.target.id)
        elif isinstance(node, ast.ClassDef) and node.name == "Session":
            top.add("Session")
            session = {n.name for n in node.body if isinstance(n, ast.FunctionDef) and n.name != "__init__"}
    return top, session


def test_the_stub_names_every_function_and_constant_of_the_extension_and_no_other():
    top, session = stub_names()
    public = {n for n in dir(_tirsolek) if not n.startswith("_") or n == "__version__"}
    assert top - {"Record"} == public
    methods = {n for n, _ in inspect.getmembers(_tirsolek.Session) if not n.startswith("_")}
    assert session == methods


def test_a_single_plan_on_the_tools_grid():
    curve = tirsolek.SinglePlan(90, 2).oc(points=5, x_max=0.1)
    assert np.array_equal(curve.p, [0.0, 0.025, 0.05, 0.075, 0.1])
    assert curve.pa[0] == 1.0 and np.all(np.diff(curve.pa) < 0)
