#!/usr/bin/env bash
# Builds the module twice, in two fresh build directories with the same
# SOURCE_DATE_EPOCH, and checks that the two tirsolek.so files are byte for
# byte the same and that the build time word of the identification states
# that instant. Exits non-zero on any difference.
#
#   tools/check_reproducible.sh [epoch]      (default: 1700000000)
# JOBS=N builds with N jobs (default: every processor, nproc).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
epoch="${1:-${SOURCE_DATE_EPOCH:-1700000000}}"
export SOURCE_DATE_EPOCH="$epoch"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

work="$(mktemp -d "${TMPDIR:-/tmp}/tirsolek-repro.XXXXXX")"
trap 'rm -rf "$work"' EXIT

build() {
    local dir="$1"
    mkdir -p "$(dirname "$dir")"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
          -DTIRSOLEK_TESTS=OFF -DTIRSOLEK_BENCH=OFF -DTIRSOLEK_TOOLS=OFF >"$dir.log" 2>&1 \
        && cmake --build "$dir" -j "$jobs" --target tirsolek refhost_info >>"$dir.log" 2>&1 \
        || { echo "build in $dir failed:" >&2; tail -n 30 "$dir.log" >&2; exit 1; }
}

# Two directories of different names and depths, so that nothing of the
# build directory's path may leak into the module.
build "$work/first"
build "$work/second/nested"

if ! cmp "$work/first/tirsolek.so" "$work/second/nested/tirsolek.so"; then
    echo "FAIL: two builds with SOURCE_DATE_EPOCH=$epoch differ" >&2
    exit 1
fi

info="$("$work/first/host/refhost_info" "$work/first/tirsolek.so")"
word3="$(printf '%s\n' "$info" | sed -n 's/^build time *\([0-9-]*\) .*/\1/p')"
if [ "$word3" != "$epoch" ]; then
    echo "FAIL: build time word is '$word3', SOURCE_DATE_EPOCH is $epoch" >&2
    printf '%s\n' "$info" >&2
    exit 1
fi

echo "OK: two builds with SOURCE_DATE_EPOCH=$epoch are byte-identical ($(wc -c <"$work/first/tirsolek.so") bytes); build time word $word3"
