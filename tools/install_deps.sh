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
  echo "installing the missing packages:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
else
  echo "missing packages:$missing" >&2
  echo "install them as root:  su -c 'apt-get install --no-install-recommends$missing'" >&2
  echo "(or run the same command as root)" >&2
  exit 1
fi
