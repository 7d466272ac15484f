#!/usr/bin/env bash
# Coverage of the module's code by the test suite: a gcov build
# (-DTIRSOLEK_COVERAGE=ON, which compiles at -O0), every test through ctest,
# then gcovr over module/, probacc2/ and numeric/ (lines and branches).
#
# Usage: tools/coverage.sh [BUILD_DIR]     (default build-coverage)
# JOBS=N builds and tests with N jobs (default: every processor, nproc).
# Writes, under BUILD_DIR/coverage/:
#   summary.txt    line coverage per file, with the lines never run
#   branches.txt   branch coverage per file, with the lines of branches never taken
#   uncovered.txt  every line never run and every branch never taken, one a line
#                  ("file:line: line not run" / "file:line: branch N not taken"),
#                  the list docs/coverage.md accounts for
#   index.html     the annotated sources (index.*.html, one page per file)
#   coverage.json  gcovr's full data
# Needs gcovr (Debian: apt-get install gcovr) and the test suite's packages.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-coverage}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
out="$build/coverage"

# Atomic counter updates: the concurrency test runs the module on many
# threads at once, and plain counters would lose (or wrap) counts.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTIRSOLEK_COVERAGE=ON -DTIRSOLEK_WEB=OFF \
  -DCMAKE_C_FLAGS=-fprofile-update=atomic -DCMAKE_CXX_FLAGS=-fprofile-update=atomic \
  -DTIRSOLEK_BENCH=OFF > /dev/null
cmake --build "$build" -j "$jobs"
# Counts from an earlier run would add to these.
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --output-on-failure -j "$jobs"

mkdir -p "$out"
filters=(--root "$root" --object-directory "$build"
         --filter "$root/module/" --filter "$root/probacc2/" --filter "$root/numeric/"
         --exclude-unreachable-branches --exclude-throw-branches)
gcovr "${filters[@]}" --json "$out/coverage.json" --txt "$out/summary.txt" \
  --html-details "$out/index.html" --print-summary
gcovr "${filters[@]}" --branches --txt "$out/branches.txt" > /dev/null

python3 - "$out/coverage.json" "$out/uncovered.txt" <<'EOF'
import json
import sys

data = json.load(open(sys.argv[1]))
rows = []
for f in sorted(data["files"], key=lambda f: f["file"]):
    for line in f["lines"]:
        if line.get("gcovr/noncode"):
            continue
        if line["count"] == 0:
            rows.append(f'{f["file"]}:{line["line_number"]}: line not run')
        for k, b in enumerate(line.get("branches", [])):
            if b["count"] == 0 and not b.get("throw"):
                rows.append(f'{f["file"]}:{line["line_number"]}: branch {k} not taken')
open(sys.argv[2], "w").write("".join(r + "\n" for r in rows))
print(f"{len(rows)} uncovered lines and branches listed in {sys.argv[2]}")
EOF
echo "coverage report: $out/index.html (summary: $out/summary.txt, $out/branches.txt)"
