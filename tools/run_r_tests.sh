#!/bin/sh
# The R package's checks against a build tree's tool (BUILD/probacc2):
#   sh tools/run_r_tests.sh BUILD
# builds the package's source tarball and installs it into BUILD/r/library
# (tools/build_r_package.sh), runs its testthat tests, then R CMD check
# --as-cran on the tarball, which runs the tests again on the installed
# check copy and fails on an ERROR or a WARNING. Skipped, saying so, where R
# is not installed or the build is a sanitizer or coverage build (the
# package is compiled by R's own flags, not the build's).
set -eu
build=${1:?usage: $0 BUILD}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
if ! command -v R >/dev/null 2>&1; then
  echo "R tests: skipped, R is not installed (tools/packages.txt, group test)"
  exit 0
fi
if grep -Eq '^TIRSOLEK_(SANITIZE:STRING=.|COVERAGE:BOOL=ON)' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "R tests: skipped in a sanitizer or coverage build"
  exit 0
fi
[ -x "$build/probacc2" ] || { echo "R tests: $build/probacc2 is not built" >&2; exit 1; }
out="$build/r"
JOBS=${JOBS:-2} sh "$repo/tools/build_r_package.sh" "$out" "$out/library" > "$out.log" 2>&1 ||
  { cat "$out.log" >&2; echo "R tests: the package did not build (above)" >&2; exit 1; }
export TIRSOLEK_TOOL="$build/probacc2"
# testthat's summary line, [ FAIL 0 | WARN 0 | SKIP 0 | PASS n ], ends the output.
(cd "$repo/r/tirsolek/tests" && R_LIBS="$out/library" Rscript testthat.R)
# The check, without the network (no CRAN look-ups, no clock server) and
# without the PDF manual (no LaTeX); its NOTEs are explained in the README.
tarball=$(ls "$out"/tirsolek_*.tar.gz)
rm -rf "$out/check"
mkdir -p "$out/check"
status=0
(cd "$out/check" &&
  _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_FUTURE_FILE_TIMESTAMPS_=false \
  MAKEFLAGS="-j${JOBS:-2}" R CMD check --as-cran --no-manual "$tarball") > "$out/check.log" 2>&1 || status=$?
grep -E '^\* checking .*\.\.\. (NOTE|WARNING|ERROR)|^Status:' "$out/check.log" || true
if [ "$status" -ne 0 ] || grep -Eq '^Status: .*(ERROR|WARNING)' "$out/check.log"; then
  cat "$out/check.log" >&2
  echo "R CMD check: an ERROR or a WARNING (above)" >&2
  exit 1
fi
echo "R CMD check --as-cran: $(grep '^Status:' "$out/check.log")"
