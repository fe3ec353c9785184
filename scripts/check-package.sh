#!/usr/bin/env bash
# Builds the Debian package from a finished build tree, installs it on this
# machine with apt, tries what was installed and removes it again. For CI
# (root, no display); elsewhere the installation asks for sudo.
#   bash scripts/check-package.sh [BUILD_DIR]      (default build/test)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/test}" && pwd)"
. "$root/scripts/lib/as-root.sh"

rm -f "$build"/tonara_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/tonara_*.deb)"
echo "== package $(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends Recommends
echo "== lintian"
lintian --fail-on error "$deb"

cleanup() { as_root apt-get remove -y --purge tonara >/dev/null 2>&1 || true; }
trap cleanup EXIT
echo "== install"
as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 \
  install -y --no-install-recommends "$deb" >/dev/null

echo "== installed files"
work="$(mktemp -d)"
trap 'cleanup; rm -rf "$work"' EXIT
cd "$work"
[ "$(command -v tonara)" = /usr/bin/tonara ]
tonara-cli --version
tonara-cli synth --harmonic 3:33.3:0 --date "2024-05-17 14:03:09" -o square.wvt
grep -q '^\[length\] = 32768;' square.wvt
# render is a program of its own, installed out of PATH.
tonara-cli render square.wvt -o square.png
[ "$(head -c 8 square.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]
# The Python module, when the package holds it, serves the system's python3.
if dpkg -L tonara | grep -q '/dist-packages/tonara\.'; then
  /usr/bin/python3 -c 'import tonara; assert len(tonara.synthesize([(3, 33.3, 0)])) == tonara.SAMPLE_COUNT'
fi
# The window starts from PATH and keeps running until stopped.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 tonara >/dev/null 2>&1 || status=$?
[ "$status" -eq 124 ]
for page in tonara tonara-cli; do
  file="/usr/share/man/man1/$page.1.gz"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || { echo "$file: $warnings" >&2; exit 1; }
done
desktop-file-validate /usr/share/applications/tonara.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.tonara.tonara.metainfo.xml
echo "== package checks passed"
