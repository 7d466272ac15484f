#!/usr/bin/env bash
# Builds the two packages and runs each as a user would get it:
#   tools/check_packages.sh [LINUX_BUILD [WINDOWS_BUILD]]   (default: build build-win)
# The Debian package (cpack -G DEB in the Linux build) is unpacked into a
# scratch root with dpkg -x, its files checked and its tool run on the
# README's example without --module; the Windows zip (cpack -G ZIP in the
# mingw build) is unpacked and its probacc2.exe run under wine on the same
# example.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="$(cd "${1:-build}" && pwd)"
windows_build="$(cd "${2:-build-win}" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tirsolek-packages.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# 0.9^5 + 5 * 0.1 * 0.9^4 * 0.9^5 = 0.7842002445 exactly, and printed so.
expected=0.7842002445
fail() { echo "check_packages: $*" >&2; exit 1; }

echo "-- Debian package"
(cd "$linux_build" && cpack -G DEB >"$scratch/cpack-deb.log" 2>&1) || { cat "$scratch/cpack-deb.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$linux_build"/tirsolek_*.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends
dpkg -x "$deb" "$scratch/root"
for f in usr/bin/probacc2 usr/lib/tirsolek/tirsolek.so usr/share/man/man1/probacc2.1 usr/share/doc/tirsolek/README.md; do
  [ -f "$scratch/root/$f" ] || fail "$f is not in $(basename "$deb")"
done
out=$("$scratch/root/usr/bin/probacc2" 0 2 1 5 5 0.1) || fail "the packaged probacc2 failed"
[ "$out" = "$expected" ] || fail "the packaged probacc2 printed '$out', not $expected"
echo "$(basename "$deb"): usr/bin/probacc2 0 2 1 5 5 0.1 -> $out"

echo "-- Windows zip"
(cd "$windows_build" && cpack -G ZIP >"$scratch/cpack-zip.log" 2>&1) || { cat "$scratch/cpack-zip.log" >&2; fail "cpack -G ZIP failed"; }
zip=$(ls "$windows_build"/tirsolek-*-win64.zip)
mkdir "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$zip")
listing=$(cd "$scratch/zip" && find . -type f | sort | tr '\n' ' ')
[ "$listing" = "./README.md ./probacc2.exe ./tirsolek.dll " ] || fail "$(basename "$zip") holds: $listing"
out=$(sh "$root/cmake/wine-run.sh" "$windows_build/wineprefix" "$scratch/zip/probacc2.exe" 0 2 1 5 5 0.1 | tr -d '\r') \
  || fail "probacc2.exe failed under wine"
[ "$out" = "$expected" ] || fail "probacc2.exe printed '$out', not $expected"
echo "$(basename "$zip"): probacc2.exe 0 2 1 5 5 0.1 -> $out (wine)"
