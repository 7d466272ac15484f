"""The examples in the package's docstrings give what they show."""
import doctest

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
