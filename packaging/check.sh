#!/usr/bin/env bash
# Builds the Debian package and checks it as Debian and software centres do:
# lintian with no errors and no warnings, every metainfo file and desktop entry
# in it valid, every manual page rendering without a warning.
#   packaging/check.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
(cd "$build" && rm -f desktop-trio_*.deb && cpack -G DEB >/dev/null)
deb="$(ls "$build"/desktop-trio_*_amd64.deb)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"

lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "lintian: clean"

[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] || { echo "the package does not recommend qt6-wayland" >&2; exit 1; }

count=0
for f in "$tree"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net --pedantic "$f"
  count=$((count + 1))
done
[ "$count" -eq 3 ] || { echo "expected 3 metainfo files, found $count" >&2; exit 1; }

desktop-file-validate "$tree"/usr/share/applications/*.desktop 2> >(grep -v 'running with root privileges' >&2)
for program in odesolve agesort shapemove; do
  entry="$tree/usr/share/applications/$program.desktop"
  grep -q '^Name\[ru\]=' "$entry" && grep -q '^Comment\[ru\]=' "$entry" \
    || { echo "$program.desktop lacks a Russian name or comment" >&2; exit 1; }
  page="$tree/usr/share/man/man1/$program.1.gz"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || { echo "$program.1: $warnings" >&2; exit 1; }
  if readelf -d "$tree/usr/bin/$program" | grep -E 'R(UN)?PATH'; then
    echo "$program carries a run path" >&2; exit 1
  fi
done
echo "metainfo, desktop entries, manual pages: valid; no run paths"
