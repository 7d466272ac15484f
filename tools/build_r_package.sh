#!/bin/sh
# Builds the R package's source tarball and installs it:
#   sh tools/build_r_package.sh OUT LIBRARY
# stages the package (tools/stage_r_package.sh) in OUT, makes the
# self-contained source tarball OUT/tirsolek_VERSION.tar.gz with R CMD build
# and installs that tarball with R CMD INSTALL into the R library LIBRARY
# (made if missing). JOBS sets make's parallel jobs for the compilation.
set -eu
out=${1:?usage: $0 OUT LIBRARY}
lib=${2:?usage: $0 OUT LIBRARY}
repo=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v R >/dev/null 2>&1; then
  echo "R package: R is not installed (Debian: apt-get install r-base-dev)" >&2
  exit 1
fi
mkdir -p "$out" "$lib"
out=$(cd "$out" && pwd)
lib=$(cd "$lib" && pwd)
sh "$repo/tools/stage_r_package.sh" "$out/stage"
rm -f "$out"/tirsolek_*.tar.gz
(cd "$out" && R CMD build --no-manual --no-build-vignettes stage/tirsolek)
tarball=$(ls "$out"/tirsolek_*.tar.gz)
MAKEFLAGS="-j${JOBS:-2}" R CMD INSTALL --no-test-load -l "$lib" "$tarball"
echo "R package: $tarball installed into $lib"
