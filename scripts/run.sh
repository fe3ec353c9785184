#!/usr/bin/env bash
# Builds Tonara and starts it in build/run, which holds its icon and its
# language setting (system.ini, created on first start).
#   bash scripts/run.sh              on the desktop; without one, on a virtual display
#   bash scripts/run.sh --headless   always on a virtual display (nothing to see;
#                                    for checking that it builds and starts)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
headless=false
if [ "${1:-}" = "--headless" ]; then
  headless=true
fi
bash "$root/scripts/setup.sh"

cmake -S "$root" --preset release >/dev/null
cmake --build "$root/build/release" -j"$(nproc)" --target tonara

workdir="$root/build/run"
mkdir -p "$workdir"
cp "$root/resources/velmora.ico" "$workdir/"
cd "$workdir"

if [ "$headless" = false ] &&
  { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; }; then
  exec "$root/build/release/src/tonara"
fi
# xvfb-run is installed by setup.sh above, so this works on a machine that
# had no X server at all.
echo "No display: starting Tonara on a virtual X display (xvfb-run); close it with Ctrl+C." >&2
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/release/src/tonara"
