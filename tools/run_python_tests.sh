#!/bin/sh
# Runs the Python package's tests (python/tests) with pytest against the
# package directory of a build tree, with the interpreter the build was made
# for (BUILD/python/interpreter, Debian's /usr/bin/python3 by default):
#   sh tools/run_python_tests.sh BUILD [pytest arguments]
# In a sanitizer build the extension needs the sanitizer's runtime loaded
# first (the interpreter is not built with it); a ThreadSanitizer build is
# skipped, since an uninstrumented interpreter's own threads are reported.
# mypy checks the package's type hints first.
set -eu
build=${1:?usage: $0 BUILD [pytest arguments]}
shift
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
if [ ! -f "$build/python/interpreter" ] || [ ! -d "$build/python/tirsolek" ]; then
  echo "python tests: the Python package is not built in $build (see the configuration's messages)"
  exit 0
fi
python=$(cat "$build/python/interpreter")
sanitize=$(sed -n 's/^TIRSOLEK_SANITIZE:STRING=//p' "$build/CMakeCache.txt")
preload=
case "$sanitize" in
  *thread*)
    echo "python tests: skipped in a ThreadSanitizer build (the interpreter is not instrumented)"
    exit 0 ;;
  *address*)
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    preload=$("$compiler" -print-file-name=libasan.so)
    case "$sanitize" in *undefined*) preload="$preload $("$compiler" -print-file-name=libubsan.so)" ;; esac
    # The interpreter keeps its objects to the end: no leak report.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" ;;
esac
# The package's type hints, checked by mypy (Debian's) against the
# extension's stub, before the tests.
if ! "$python" -c "import mypy" 2>/dev/null; then
  echo "python tests: mypy is not installed for $python (Debian's mypy, tools/packages.txt)" >&2
  exit 1
fi
printf 'mypy: '
"$python" -m mypy --config-file "$repo/python/pyproject.toml" --cache-dir "$build/python/mypy-cache" \
  "$build/python/tirsolek"
export PYTHONPATH="$build/python${PYTHONPATH:+:$PYTHONPATH}"
export TIRSOLEK_TOOL="$build/probacc2"
export PYTHONDONTWRITEBYTECODE=1
cd "$repo"
LD_PRELOAD="$preload" exec "$python" -m pytest -p no:cacheprovider -q "$repo/python/tests" "$@"
