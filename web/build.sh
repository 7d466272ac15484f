#!/bin/sh
# Builds the page and its WebAssembly core into DIR with emscripten:
#   sh web/build.sh [DIR]        (DIR defaults to build-web)
# `make web` and the web checks of `make test` both come here. Exit 77 when
# emscripten or node is missing (the checks count that as skipped).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-build-web}
jobs=${JOBS:-4}
for tool in emcmake em++ node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "web: $tool not found; the page needs emscripten and nodejs (apt-get install --no-install-recommends emscripten nodejs)" >&2
    exit 77
  fi
done
# Debian's emscripten runs its JavaScript optimizer under node with the
# system's node modules (acorn) on this path.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# TIRSOLEK_WERROR=ON makes every warning an error (CI's builds); a build
# directory made with the other setting is configured again.
werror=${TIRSOLEK_WERROR:-OFF}
if [ ! -f "$out/CMakeCache.txt" ] || ! grep -qx "TIRSOLEK_WERROR:BOOL=$werror" "$out/CMakeCache.txt"; then
  # emcmake names the command it runs; only a failure shows what it said.
  if ! said=$(emcmake cmake -S "$root/web" -B "$out" -DCMAKE_BUILD_TYPE=Release -DTIRSOLEK_WERROR="$werror" 2>&1); then
    printf '%s\n' "$said" >&2
    exit 1
  fi
fi
cmake --build "$out" -j "$jobs"
