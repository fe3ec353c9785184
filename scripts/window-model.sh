#!/usr/bin/env bash
# The model-based test of the window, long: many seeds of many steps each
# (CI runs three of 200). A failing sequence is shrunk and printed.
#
#   bash scripts/window-model.sh [SEEDS] [STEPS]     # default 50 seeds of 400 steps
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/model"
cmake -S "$root" --preset model > /dev/null
cmake --build "$build" -j"$(nproc)" --target tst_window_model
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$build/model-config" XDG_DATA_HOME="$build/model-data"
TONARA_MODEL_SEEDS="${1:-50}" TONARA_MODEL_STEPS="${2:-400}" "$build/tests/app/tst_window_model"
