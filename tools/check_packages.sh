#!/usr/bin/env bash
# Builds the two packages and runs each as a user would get it:
#   tools/check_packages.sh [LINUX_BUILD [WINDOWS_BUILD]]   (default: build build-win)
# The Debian package (cpack -G DEB in the Linux build) must pass lintian
# with no error and no warning; it is unpacked into a scratch root with
# dpkg -x, its files checked and its tool run on the README's example
# without --module, then its installation check (probacc2 verify --report)
# on the packaged tables. It is made a second time where `file` is missing,
# as on a minimal Debian with dpkg-dev: CPack then cannot ask
# dpkg-shlibdeps, and the package names its libraries itself. The Windows
# zip (cpack -G ZIP in the mingw build) is unpacked and its probacc2.exe run
# under wine on the same example and the same check.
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
# lintian's remaining notes (I:, shown, not failing):
#   binary-has-unneeded-section .comment: CPack strips with plain `strip`,
#     which keeps the compiler's version note;
#   hardening-no-bindnow, hardening-no-fortify-functions: the build uses
#     neither -z now nor _FORTIFY_SOURCE, and making a package does not
#     change how the module and the tool are compiled and linked;
#   package-contains-documentation-outside-usr-share-doc: the page
#     (usr/share/tirsolek/web/index.html) is a program the user opens, and
#     the reference tables in usr/share/tirsolek/verify are data that
#     probacc2 verify reads; neither is documentation;
#   spelling-error-in-binary (when it shows): a piece of a longer word that
#     the linker's merging of strings left in the tool's string table.
# The one warning CPack's ldconfig call would bring is overridden in the
# package itself (cmake/debian/lintian-overrides, with its reason).
command -v lintian >/dev/null || fail "lintian is missing (tools/packages.txt, group ci)"
lintian_rc=0
lintian --fail-on error,warning --display-info "$deb" >"$scratch/lintian.log" 2>&1 || lintian_rc=$?
grep -v '^running with root privileges' "$scratch/lintian.log" || true
[ "$lintian_rc" = 0 ] || fail "lintian: $(basename "$deb") has errors or warnings (exit $lintian_rc)"
dpkg -x "$deb" "$scratch/root"
# The page, where the build had emscripten (as CI's has).
page=
[ -f "$linux_build/web/index.html" ] && page="usr/share/tirsolek/web/index.html usr/share/tirsolek/web/style.css usr/share/tirsolek/web/tirsolek_page.js usr/share/tirsolek/web/tirsolek_core.js"
for f in usr/bin/probacc2 usr/lib/tirsolek/tirsolek.so usr/share/man/man1/probacc2.1.gz \
         usr/share/doc/tirsolek/README.md usr/share/doc/tirsolek/copyright usr/share/doc/tirsolek/changelog.gz $page; do
  [ -f "$scratch/root/$f" ] || fail "$f is not in $(basename "$deb")"
done
out=$("$scratch/root/usr/bin/probacc2" 0 2 1 5 5 0.1) || fail "the packaged probacc2 failed"
[ "$out" = "$expected" ] || fail "the packaged probacc2 printed '$out', not $expected"
echo "$(basename "$deb"): usr/bin/probacc2 0 2 1 5 5 0.1 -> $out"
# The installation check as a new user runs it, with its record.
verify_ok() {  # NAME OUTPUT REPORT
  printf '%s\n' "$2" | grep -q '^verify: passed$' || fail "$1 verify did not pass: $2"
  grep -q 'Passed: every reference value lies within its bound.' "$3" || fail "$1 verify wrote no passing record to $3"
}
out=$(cd "$scratch" && "$scratch/root/usr/bin/probacc2" verify --report iq-deb.html) \
  || fail "the packaged probacc2 verify failed: $out"
verify_ok "the packaged" "$out" "$scratch/iq-deb.html"
printf '%s\n' "$out" | grep -q "references $scratch/root/usr/share/tirsolek/verify$" \
  || fail "the packaged probacc2 verify did not read the packaged tables: $out"
echo "$(basename "$deb"): usr/bin/probacc2 verify --report iq.html -> passed"

echo "-- Debian package where file is missing"
# CPack looks for programs on PATH and in the system's bin folders: those
# that hold file are hidden from it, and dpkg and dpkg-shlibdeps, which lie
# there too, are put on PATH.
hidden=
for dir in ${PATH//:/ } /usr/local/bin /usr/local/sbin /usr/bin /usr/sbin /bin /sbin; do
  [ -x "$dir/file" ] && hidden="$hidden;$dir"
done
mkdir "$scratch/bin"
for program in dpkg dpkg-shlibdeps; do ln -s "$(command -v "$program")" "$scratch/bin/$program"; done
depends=$(dpkg-deb --field "$deb" Depends)
mv "$deb" "$scratch/with-shlibdeps.deb"
(cd "$linux_build" && PATH="$scratch/bin:$PATH" cpack -G DEB -D "CMAKE_IGNORE_PATH=${hidden#;}" >"$scratch/cpack-deb-nofile.log" 2>&1) \
  || { cat "$scratch/cpack-deb-nofile.log" >&2; fail "cpack -G DEB failed without file"; }
fallback=$(dpkg-deb --field "$deb" Depends)
mv "$scratch/with-shlibdeps.deb" "$deb"
grep -q "no dpkg-shlibdeps or no file" "$scratch/cpack-deb-nofile.log" || fail "cpack found file where it was hidden"
echo "Depends: $fallback"
# The same libraries as dpkg-shlibdeps found, whatever their versions.
names() { tr ',' '\n' | sed 's/(.*//; s/[[:space:]]//g' | sort | tr '\n' ' '; }
[ "$(names <<<"$fallback")" = "$(names <<<"$depends")" ] || fail "without file the package depends on '$fallback', with it on '$depends'"

echo "-- Windows zip"
(cd "$windows_build" && cpack -G ZIP >"$scratch/cpack-zip.log" 2>&1) || { cat "$scratch/cpack-zip.log" >&2; fail "cpack -G ZIP failed"; }
zip=$(ls "$windows_build"/tirsolek-*-win64.zip)
mkdir "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$zip")
listing=$(cd "$scratch/zip" && find . -type f | sort | tr '\n' ' ')
wanted="./README.md ./probacc2.exe ./tirsolek.dll"
for f in probacc2_reference.txt make_probacc2_reference.py measures_reference.txt make_measures_reference.py \
         cli_reference.txt make_cli_reference.py design_reference.txt make_design_reference.py release_results.txt; do
  wanted="$wanted ./verify/$f"
done
[ -f "$windows_build/web/index.html" ] && wanted="$wanted ./web/index.html ./web/style.css ./web/tirsolek_core.js ./web/tirsolek_page.js"
wanted=$(printf '%s\n' $wanted | sort | tr '\n' ' ')
[ "$listing" = "$wanted" ] || fail "$(basename "$zip") holds: $listing"
out=$(sh "$root/cmake/wine-run.sh" "$windows_build/wineprefix" "$scratch/zip/probacc2.exe" 0 2 1 5 5 0.1 | tr -d '\r') \
  || fail "probacc2.exe failed under wine"
[ "$out" = "$expected" ] || fail "probacc2.exe printed '$out', not $expected"
echo "$(basename "$zip"): probacc2.exe 0 2 1 5 5 0.1 -> $out (wine)"
out=$(cd "$scratch/zip" && sh "$root/cmake/wine-run.sh" "$windows_build/wineprefix" "$scratch/zip/probacc2.exe" \
        verify --report iq-zip.html | tr -d '\r') || fail "probacc2.exe verify failed under wine: $out"
verify_ok "probacc2.exe" "$out" "$scratch/zip/iq-zip.html"
# The zip's release results were recorded under wine: compared here.
printf '%s\n' "$out" | grep -q '^release results: [0-9]* rows, [0-9]* passed, every value exact$' \
  || fail "probacc2.exe verify did not compare the release results under wine: $out"
echo "$(basename "$zip"): probacc2.exe verify --report iq.html -> passed (wine)"
# A copy of the DLL with the last bit of its -ln 2 flipped fails the check
# (exit 5) on the release results, row by row. The compiler may keep the
# constant in more than one place (one for each inlined copy of the
# exponential's steps): every copy is flipped, as a faulty constant would be.
python3 - "$scratch/zip/tirsolek.dll" "$scratch/zip/faulty.dll" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pattern = struct.pack("<d", -0.6931471805599453)
assert data.count(pattern) >= 1, "-ln 2 is not stored in the DLL"
at = data.find(pattern)
while at >= 0:
    data[at] ^= 1
    at = data.find(pattern, at + len(pattern))
open(sys.argv[2], "wb").write(data)
PY
rc=0
out=$(cd "$scratch/zip" && sh "$root/cmake/wine-run.sh" "$windows_build/wineprefix" "$scratch/zip/probacc2.exe" \
        --module faulty.dll verify | tr -d '\r') || rc=$?
[ "$rc" = 5 ] && printf '%s\n' "$out" | grep -q '^release results: .* -- FAILED$' \
  || fail "probacc2.exe verify with a DLL changed in one bit exited $rc: $out"
echo "$(basename "$zip"): probacc2.exe --module faulty.dll verify -> exit 5, release results FAILED (wine)"
