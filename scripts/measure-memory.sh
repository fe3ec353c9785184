#!/usr/bin/env bash
# Peak memory and time of tonara-cli reading files far larger than their
# formats use: a CSV file of 1 GB whose first lines hold three samples, a
# .wvt file with a 1 GB tail after its values, and (where the file system
# keeps sparse files) 10 GB files whose tail is a hole. Each figure is given
# next to the same command on the small file alone, measured in the same run.
# Not a test: it prints figures. Needs about 2 GB of free disk in the
# scratch directory (TMPDIR). BUILD names an existing build directory to use
# instead of build/release.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${BUILD:-$root/build/release}")"
if [ -z "${BUILD:-}" ]; then
  bash "$root/scripts/setup.sh"
  cmake -S "$root" --preset release -B "$build" >/dev/null
  cmake --build "$build" --target tonara-cli -j"$(nproc)" >/dev/null
fi
cli="$build/src/cli/tonara-cli"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tonara-measure.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
gigabyte=$((1024 * 1024 * 1024))

csv_start='time,volts
0.5,,,,,3
-0.25
0.125
'
wvt_start=$(printf '[frequency] = 1000;\r\r\n[amplitude] = 5;\r\r\n[offset] = 0;\r\r\n[length] = 32768;\r\r\n[data] =\r\r\n8191,16383,0,')

printf '%s' "$csv_start" >"$scratch/small.csv"
printf '%s' "$wvt_start" >"$scratch/small.wvt"
# yes ends on a broken pipe once head has its bytes; that is not a failure.
set +o pipefail
{ printf '%s' "$csv_start"; yes '0.125,1,2,3,4,5' | head -c "$gigabyte"; } >"$scratch/tail.csv"
{ printf '%s' "$wvt_start"; yes '8191,' | tr -d '\n' | head -c "$gigabyte"; } >"$scratch/tail.wvt"
set -o pipefail

sparse=yes
for kind in csv wvt; do
  cp "$scratch/small.$kind" "$scratch/sparse.$kind"
  truncate -s 10G "$scratch/sparse.$kind" 2>/dev/null || sparse=no
done
if [ "$sparse" = yes ] &&
   [ "$(stat -c %b "$scratch/sparse.csv")" -gt 131072 ]; then # more than 64 MB allocated
  sparse=no
fi
if [ "$sparse" = no ]; then
  rm -f "$scratch/sparse.csv" "$scratch/sparse.wvt"
  echo "note: this file system does not keep sparse files; the 10 GB cases are skipped"
fi

printf '%-34s %12s %10s %14s\n' "command" "peak RSS KB" "seconds" "vs small file"
run_case() { # label, command words with FILE for the large file, small file
  local label=$1 large=$2 small=$3; shift 3
  local base big
  base=$(/usr/bin/time -f '%M %e' "$cli" "${@/FILE/$small}" 2>&1 >/dev/null | tail -n 1 || true)
  big=$(/usr/bin/time -f '%M %e' "$cli" "${@/FILE/$large}" 2>&1 >/dev/null | tail -n 1 || true)
  local base_kb=${base%% *} big_kb=${big%% *}
  printf '%-34s %12s %10s %14s\n' "$label" "$big_kb" "${big##* }" \
    "$(awk -v a="$big_kb" -v b="$base_kb" 'BEGIN { printf "%.2fx (%+d KB)", a / b, a - b }')"
}
run_case "info, 1 GB CSV" "$scratch/tail.csv" "$scratch/small.csv" info FILE
run_case "convert, 1 GB CSV" "$scratch/tail.csv" "$scratch/small.csv" convert FILE -o "$scratch/out.wvt"
run_case "info, .wvt with a 1 GB tail" "$scratch/tail.wvt" "$scratch/small.wvt" info FILE
if [ "$sparse" = yes ]; then
  run_case "info, 10 GB sparse CSV" "$scratch/sparse.csv" "$scratch/small.csv" info FILE
  run_case "info, 10 GB sparse .wvt (refused)" "$scratch/sparse.wvt" "$scratch/small.wvt" info FILE
fi
