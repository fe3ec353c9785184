#!/usr/bin/env bash
# Builds Tonara and starts it in build/run, which holds its icon and its
# language setting (system.ini, created on first start).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" -j"$(nproc)" --target tonara

workdir="$root/build/run"
mkdir -p "$workdir"
cp "$root/resources/velmora.ico" "$workdir/"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display available: run it as  xvfb-run -a bash scripts/run.sh  (or from a desktop session)." >&2
  exit 1
fi
cd "$workdir"
exec "$root/build/release/src/tonara"
