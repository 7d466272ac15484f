#!/bin/sh
# A browser that cannot start, as chromium without a writable /dev/shm: the
# launcher's noise and a D-Bus complaint first, then the fatal message.
echo "/usr/bin/chromium: 9: [: -lt: unexpected operator" >&2
echo "[7:8:1225/000000.000001:ERROR:dbus/bus.cc:405] Failed to connect to the bus: no socket" >&2
echo "[7:7:1225/000000.000002:FATAL:platform_shared_memory_region_posix.cc(217)] Creating shared memory in /dev/shm/.org.chromium.Chromium.XXXXXX failed: Read-only file system" >&2
exit 133
