#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang++, address and undefined-
# behaviour sanitizers, every report fatal) and runs each one for a bounded
# time, starting from its seed corpus in fuzz/corpus/<target>/ (which it
# replays first, past findings included). Exits non-zero on any finding: a
# sanitizer report, a broken invariant, a call over the harness's time bound,
# or an input that runs past libFuzzer's -timeout.
#
# Usage: tools/run_fuzz.sh [SECONDS_PER_TARGET] [BUILD_DIR]
#   SECONDS_PER_TARGET  default 10 (seven targets: about 70 s plus the build)
#   BUILD_DIR           default build-fuzz
# Environment:
#   JOBS          parallel build jobs (default: every processor, nproc)
#   FUZZ_TARGETS  names to run (default: every fuzz_* target), e.g. "fuzz_probacc2"
#   FUZZ_ARGS     extra libFuzzer flags, e.g. "-fork=8" for a long run on many cores
#   FUZZ_KEEP     a directory that receives the inputs each run found interesting
#                 (to be merged into the corpus with -merge=1, see fuzz/README.md)
# The inputs of findings are copied to BUILD_DIR/fuzz-findings/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
build=${2:-$root/build-fuzz}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTIRSOLEK_FUZZ=ON -DTIRSOLEK_TESTS=OFF -DTIRSOLEK_BENCH=OFF -DTIRSOLEK_TOOLS=OFF > "$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target fuzz_targets -j "$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

targets=${FUZZ_TARGETS:-$(cd "$build/fuzz" && ls fuzz_* | grep -v '\.' || true)}
failed=()
for name in $targets; do
  binary="$build/fuzz/$name"
  [[ -x "$binary" ]] || { echo "no such fuzz target: $name"; exit 1; }
  mkdir -p "$work/$name" "$work/artifacts"
  log="$work/$name.log"
  # -timeout: an input still running after 10 s is a hang (the harness's own
  # clock reports calls over 1 s once they return).
  # shellcheck disable=SC2086
  if "$binary" "$work/$name" "$root/fuzz/corpus/$name" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/$name-" ${FUZZ_ARGS:-} > "$log" 2>&1; then
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo "?")
    echo "ok      $name: $runs inputs in ${seconds} s, no finding"
  else
    echo "FINDING $name:"
    grep -E -A3 'FINDING|runtime error|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|SUMMARY' "$log" | head -n 40 || tail -n 40 "$log"
    cp "$work/artifacts/$name-"* "$findings/" 2>/dev/null || true
    failed+=("$name")
  fi
  if [[ -n "${FUZZ_KEEP:-}" ]]; then
    mkdir -p "$FUZZ_KEEP/$name"
    cp "$work/$name/"* "$FUZZ_KEEP/$name/" 2>/dev/null || true
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing: findings in ${failed[*]} (inputs in $findings)"
  exit 1
fi
echo "fuzzing: no finding"
