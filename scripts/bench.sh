#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them once. After the usual table
# comes the speed-up of each user action over the written algorithm, measured
# in the same run, with its target. Arguments go to the benchmark executable:
#   scripts/bench.sh --benchmark_filter='add_98th_row|written_edit/98'
#   scripts/bench.sh --benchmark_repetitions=5
# Exits with 1 when a speed-up target was missed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" --test
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTONARA_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target tonara_bench -j"$(nproc)" >/dev/null
exec "$build/bench/tonara_bench" "$@"
