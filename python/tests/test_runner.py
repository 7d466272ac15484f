"""The tests cannot look green while skipping: plain pytest finds the tool of
the package's build, and a tool that is not there fails the tests that need
it, with the reason."""
import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))


def run_pytest(env_change):
    env = {k: v for k, v in os.environ.items() if k != "TIRSOLEK_TOOL"}
    env.update(env_change)
    env["PYTHONPATH"] = os.pathsep.join(sys.path)
    return subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-q", "-rs",
                           os.path.join(HERE, "test_evaluate.py"), "-k", "identification"],
                          env=env, capture_output=True, text=True, timeout=300)


def test_without_tirsolek_tool_the_tool_of_the_build_is_found():
    import tirsolek
    package = os.path.dirname(os.path.abspath(tirsolek.__file__))
    if os.path.basename(os.path.dirname(package)) in ("site-packages", "dist-packages"):
        pytest.skip(f"the package is installed ({package}), not a build's: there is no tool of its build")
    out = run_pytest({})
    assert out.returncode == 0, out.stdout + out.stderr
    assert "1 passed" in out.stdout and "skipped" not in out.stdout


@pytest.mark.parametrize("named", ["/nonexistent/probacc2", "relative/probacc2"])
def test_a_tool_that_is_not_there_fails_with_where_it_was_looked_for(named):
    out = run_pytest({"TIRSOLEK_TOOL": named})
    assert out.returncode != 0 and "skipped" not in out.stdout
    assert f"the probacc2 tool is not at {named} (TIRSOLEK_TOOL)" in out.stdout
