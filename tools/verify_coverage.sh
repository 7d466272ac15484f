#!/usr/bin/env bash
# What probacc2 verify reaches of the models and the kernels: a gcov build
# of the module and the tool (-DTIRSOLEK_COVERAGE=ON, -O0, no tests), one
# `probacc2 verify` and nothing else, then gcovr over probacc2/ and
# numeric/ (lines and branches, as tools/coverage.sh counts them).
#
# Every line verify leaves unrun must be listed, with its reason, in
# tools/verify_unreached.txt: lines only other entry paths reach (a kernel's
# direct callers, refused calls, the other lane width) or that no input
# reaches (defensive guards). A line is named by its file and its text, so
# that the list holds while lines move. Fails when verify does not pass, when
# a line that is not listed is unrun (a new line the tables miss, or a
# table that lost rows), or when a listed line is run after all (the list
# is stale).
#
# Usage: tools/verify_coverage.sh [BUILD_DIR]     (default build-verify-coverage)
# Environment: JOBS (default: nproc)
# Writes BUILD_DIR/verify-coverage/summary.txt (per file), unreached.txt
# (every unrun line as "file: text") and prints the figures.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-verify-coverage}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
out="$build/verify-coverage"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTIRSOLEK_COVERAGE=ON -DTIRSOLEK_WEB=OFF \
  -DTIRSOLEK_TESTS=OFF -DTIRSOLEK_BENCH=OFF > /dev/null
cmake --build "$build" -j "$jobs" --target probacc2
# The build runs the module once to record the release results; only the
# verify run below counts.
find "$build" -name '*.gcda' -delete
"$build/probacc2" --module "$build/tirsolek.so" verify --references "$build/verify" > /dev/null

mkdir -p "$out"
# Only this build's counts: gcovr searches the root for count files by
# default, and would add those of any other coverage build in the tree (the
# test suite's, tools/coverage.sh's build-coverage).
gcovr --root "$root" --object-directory "$build" --filter "$root/probacc2/" --filter "$root/numeric/" \
  --exclude-unreachable-branches --exclude-throw-branches \
  --json "$out/coverage.json" --txt "$out/summary.txt" --print-summary "$build" | tee "$out/figures.txt"

python3 - "$root" "$out/coverage.json" "$root/tools/verify_unreached.txt" "$out/unreached.txt" <<'EOF'
import json
import os
import sys

root, data_path, listed_path, out_path = sys.argv[1:]
data = json.load(open(data_path))
unrun = []
for f in sorted(data["files"], key=lambda f: f["file"]):
    source = open(os.path.join(root, f["file"])).read().splitlines()
    for line in f["lines"]:
        if line.get("gcovr/noncode") or line["count"] != 0:
            continue
        unrun.append("%s: %s" % (f["file"], source[line["line_number"] - 1].strip()))
open(out_path, "w").write("".join(u + "\n" for u in unrun))

listed = []
for text in open(listed_path):
    text = text.rstrip("\n")
    if text and not text.startswith("#") and not text.startswith(" "):
        listed.append(text.strip())
missing = [u for u in unrun if u not in listed]
stale = sorted(set(listed) - set(unrun))
# A listed text may stand for several lines (the same guard in two places).
for u in missing:
    print("unreached by verify and not listed in tools/verify_unreached.txt: " + u)
for s in stale:
    print("listed in tools/verify_unreached.txt but reached by verify: " + s)
lines_total = sum(1 for f in data["files"] for l in f["lines"] if not l.get("gcovr/noncode"))
print("verify reaches %d of %d lines of probacc2/ and numeric/; the other %d are listed with their reasons"
      % (lines_total - len(unrun), lines_total, len(unrun)))
sys.exit(1 if missing or stale else 0)
EOF
