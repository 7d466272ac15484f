"""The examples in the package's docstrings give what they show."""
import doctest
import os

import pytest

import tirsolek
import tirsolek._batch
import tirsolek.plans
import tirsolek.standard


def modules():
    found = [tirsolek, tirsolek._batch, tirsolek.plans, tirsolek.standard]
    try:
        from tirsolek import dask as on_dask
        found.append(on_dask)
    except ImportError:
        pass
    return found


@pytest.mark.parametrize("module", modules(), ids=lambda m: m.__name__)
def test_docstring_examples(module):
    if module is not tirsolek:
        pytest.importorskip("pandas")
    result = doctest.testmod(module, extraglobs={"tirsolek": tirsolek}, optionflags=doctest.NORMALIZE_WHITESPACE)
    assert result.failed == 0 and result.attempted > 0


REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def readme_python_examples():
    """The Python examples of the README (its Python section) and of the
    package's own README-python.md."""
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("\n## Python\n")
    end = text.index("\n## ", start + 1)
    yield "README.md", text[start:end]
    with open(os.path.join(REPO, "python", "README-python.md"), encoding="utf-8") as f:
        yield "README-python.md", f.read()


@pytest.mark.parametrize("name,text", list(readme_python_examples()), ids=lambda v: v if v.endswith(".md") else "")
def test_readme_examples(name, text, tmp_path, monkeypatch):
    pytest.importorskip("pandas")
    monkeypatch.chdir(tmp_path)  # the examples write their reports and pictures here
    test = doctest.DocTestParser().get_doctest(text, {"tirsolek": tirsolek}, name, name, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    assert runner.failures == 0 and runner.tries > 0, f"{runner.failures} of {runner.tries} examples failed"
