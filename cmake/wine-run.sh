#!/bin/sh
# Runs one cross-built Windows program under wine64:
#   wine-run.sh PREFIX PROGRAM [ARGS...]
# or creates the prefix:
#   wine-run.sh PREFIX --init
#
# A wineserver that wine starts on demand, and the prefix's system processes
# (services, plugplay, ...) that the first program of a new server starts,
# inherit that program's stdout and stderr and hold them open until the
# server ends, so ctest and gtest discovery would wait for them. Here the
# server is started first, detached, staying up for 30 seconds after its last
# client, and a no-op program brings up the system processes with their
# output on /dev/null; a server already running for the prefix is reused.
set -e
WINEPREFIX=$1
shift
export WINEPREFIX
export WINEDEBUG=-all
# wine converts file names and console text by the locale's character set:
# under the C locale, a fresh Debian's default, a name outside ASCII cannot
# be opened. The programs under test speak UTF-8, so wine runs in C.UTF-8
# unless the locale is UTF-8 already.
case $(locale charmap 2>/dev/null) in
    UTF-8) ;;
    *) export LC_ALL=C.UTF-8 ;;
esac
# Decline the Mono and Gecko installers of a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ "$1" = "--init" ]; then
    # wineboot returns before the prefix's start-up processes have finished,
    # and a program started meanwhile waits on them; waiting for the server
    # to end lets them finish first. wineboot's notes on a fresh prefix (no
    # 32-bit part, no display) go to a log that is shown only if it fails.
    mkdir -p "$WINEPREFIX"
    if ! wineboot --init >"$WINEPREFIX/wineboot.log" 2>&1; then
        cat "$WINEPREFIX/wineboot.log" >&2
        exit 1
    fi
    wineserver -w
    exit 0
fi
# Under a lock, so that of several programs started at once none gets to be
# the server's first client while the no-op program is still on its way.
mkdir -p "$WINEPREFIX"
(
    flock 9
    if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
        wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
    fi
) 9>"$WINEPREFIX/.wine-run.lock"
exec wine "$@"
