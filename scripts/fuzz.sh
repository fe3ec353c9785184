#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for a fixed time
# (seconds, default 30) over a copy of its corpus in fuzz/corpus: the corpus
# is replayed first, then extended by mutation. Exits non-zero when a target
# finds a crash, a leak, a sanitizer report or a broken property; the input
# that did it is kept in build/fuzz/findings/<target>/.
#
# Each reader also has a time budget per input. A long run (300 s or more per
# target) counts an input over its budget as a finding; a shorter one, such as
# CI's 30 s on a shared machine, prints the slowest time per input as a figure
# and goes on. TONARA_FUZZ_TIME_LIMIT=1 or =0 chooses either way whatever the
# length.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
long_run=300
if [ -z "${TONARA_FUZZ_TIME_LIMIT:-}" ]; then
  TONARA_FUZZ_TIME_LIMIT=0
  [ "$seconds" -ge "$long_run" ] && TONARA_FUZZ_TIME_LIMIT=1
fi
export TONARA_FUZZ_TIME_LIMIT
build="$root/build/fuzz"
targets=(wvt_reader csv_reader csv_layout entry_fields wvt_round_trip piecewise_readers table_reader)

bash "$root/scripts/setup.sh" --test
cmake -S "$root" --preset fuzz >/dev/null # clang, as libFuzzer needs
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
status=0
for target in "${targets[@]}"; do
  dict="$root/fuzz/wvt.dict"
  [ "$target" = entry_fields ] && dict="$root/fuzz/entry.dict"
  [ "$target" = csv_layout ] && dict="$root/fuzz/csv.dict"
  [ "$target" = table_reader ] && dict="$root/fuzz/table.dict"
  work="$build/runs/$target"
  findings="$build/findings/$target"
  log="$build/runs/$target.log"
  rm -rf "$work"
  mkdir -p "$work" "$findings"
  cp -R "$root/fuzz/corpus/$target/." "$work/"
  echo "== fuzz $target, $seconds s$([ "$TONARA_FUZZ_TIME_LIMIT" = 1 ] && echo ', time budget enforced')"
  if "$build/fuzz/fuzz_$target" "$work" -dict="$dict" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 \
      >"$log" 2>&1; then
    grep -E '^(#[0-9]+\s+DONE|stat::number_of_executed_units|time per input:)' "$log" || true
  else
    tail -n 60 "$log"
    echo "fuzz $target: finding kept in $findings/ (log: $log)"
    status=1
  fi
done
exit "$status"
