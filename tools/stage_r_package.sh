#!/bin/sh
# Stages the R package: r/tirsolek/ with the project's C++ sources it
# compiles copied into its src/ (the module's: module/, probacc2/, numeric/,
# platform/'s POSIX part; the layers': host/'s reference host, text/,
# plans/, render/, answers/) and the module's build stamp, so that the
# folder, and the source tarball R CMD build makes of it, builds with R's
# own tools alone. The sources live once, in the project; nothing copied is
# committed.
#   sh tools/stage_r_package.sh OUT    (gives OUT/tirsolek)
set -eu
out=${1:?usage: $0 OUT}
repo=$(cd "$(dirname "$0")/.." && pwd)
pkg="$out/tirsolek"
rm -rf "$pkg"
mkdir -p "$out"
cp -R "$repo/r/tirsolek" "$pkg"
src="$pkg/src"
for dir in module probacc2 numeric numeric/lanes text plans render answers; do
  mkdir -p "$src/$dir"
  for f in "$repo/$dir"/*.cpp "$repo/$dir"/*.h; do
    [ -e "$f" ] && cp "$f" "$src/$dir/"
  done
done
cp "$repo/module/exports.map" "$src/module/"
mkdir -p "$src/platform" "$src/host"
cp "$repo/platform/exceptions_posix.cpp" "$repo"/platform/*.h "$src/platform/"
cp "$repo/host/refhost.cpp" "$repo"/host/*.h "$src/host/"
# The identification's build instant: SOURCE_DATE_EPOCH, or the last commit's.
cmake -DOUT="$src/generated/build_stamp.h" -DREPO="$repo" -DPLATFORM_TAG=LNX64 -P "$repo/tools/build_stamp.cmake"
# The package's version is the project's.
version=$(sed -n 's/^project(tirsolek VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
sed -i "s/^Version: .*/Version: $version/" "$pkg/DESCRIPTION"
