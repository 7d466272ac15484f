#!/bin/sh
# Installs the Debian packages of the named groups of tools/packages.txt
# that this machine lacks:  sh tools/install_deps.sh test [ci ...]
# Run as root where apt-get exists, it installs them without the packages
# apt merely recommends (the list names all that is needed); otherwise it
# names them and exits 1. On a system without dpkg it cannot tell and leaves
# the decision to CMake's own checks (exit 0).
set -eu
list="$(dirname "$0")/packages.txt"
[ $# -gt 0 ] || { echo "usage: $0 GROUP..." >&2; exit 1; }

wanted=$(awk -v groups=" $* " '!/^[[:space:]]*(#|$)/ && index(groups, " " $2 " ") { print $1 }' "$list")
command -v dpkg-query >/dev/null 2>&1 || exit 0

missing=
for p in $wanted; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "missing packages:$missing"
  apt-get update -qq
  # What the installation takes, from apt's own summary of it (asked for
  # and declined), before anything is downloaded.
  summary=$(LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get install --no-install-recommends --assume-no $missing 2>/dev/null || true)
  count=$(printf '%s\n' "$summary" | sed -n 's/^[0-9]* upgraded, \([0-9]*\) newly installed.*/\1/p')
  download=$(printf '%s\n' "$summary" | sed -n 's/^Need to get \(.*\) of archives\.$/\1/p')
  disk=$(printf '%s\n' "$summary" | sed -n 's/^After this operation, \(.*\) of additional disk space will be used\.$/\1/p')
  echo "installing ${count:-?} packages (these and what they need): a ${download:-?} download, ${disk:-?} on disk"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
else
  echo "missing packages:$missing" >&2
  echo "install them as root:  su -c 'apt-get install --no-install-recommends$missing'" >&2
  echo "(or run the same command as root)" >&2
  exit 1
fi
