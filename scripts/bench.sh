#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them once. After the usual table
# comes the speed-up of each user action over the plain algorithm, measured
# in the same run, with its target. Arguments go to both benchmark
# executables (the computation, and the window driven through its buttons):
#   scripts/bench.sh --benchmark_filter='add_98th_row|plain_edit/98'
#   scripts/bench.sh --benchmark_repetitions=5
# Exits with 1 when a target was missed or its benchmark did not run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" --test
build="$root/build/bench"
cmake -S "$root" --preset bench >/dev/null
cmake --build "$build" --target tonara_bench tonara_gui_bench tonara_fit_bench -j"$(nproc)" >/dev/null
status=0
"$build/bench/tonara_bench" "$@" || status=1
"$build/bench/tonara_gui_bench" "$@" || status=1
"$build/bench/tonara_fit_bench" "$@" || status=1
exit "$status"
