#!/usr/bin/env bash
# The window's start-up to its mapped window and its memory, each beside a
# bare window of the same style (bench/bare_window.cpp) measured in the same
# run under Xvfb: the median of RUNS starts of each, taken in turns, their
# ratio, the resident memory of both once shown, and the window's memory at
# 98 rows from the GUI benchmark. Not a test: it prints figures. BUILD names
# an existing build directory configured with -DTONARA_BENCHMARKS=ON
# instead of build/bench. DPI sets the screen density, 96 unless given
# (Xvfb's own default reads as 100 dpi, where the window takes a second
# start of the toolkit to draw at factor 1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${BUILD:-$root/build/bench}")"
runs="${RUNS:-9}"
if [ -z "${BUILD:-}" ]; then
  cmake -S "$root" --preset bench -B "$build" >/dev/null
  cmake --build "$build" --target tonara tonara_bare_window tonara_map_wait tonara_gui_bench -j"$(nproc)" >/dev/null
fi
if [ -z "${TONARA_IN_XVFB:-}" ]; then
  exec env TONARA_IN_XVFB=1 BUILD="$build" RUNS="$runs" \
    xvfb-run -a -s "-dpi ${DPI:-96} -screen 0 1280x1024x24" bash "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
wait_map="$build/bench/tonara_map_wait"
bare="$build/bench/tonara_bare_window"
tonara="$build/src/tonara"
# tonara reads and writes its settings in the working folder.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tonara-window.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One start of each first, untimed, so both find the libraries and fonts in
# the page cache.
"$wait_map" 0 "$bare" >/dev/null
"$wait_map" 0 "$tonara" >/dev/null
: >bare.txt
: >bare_no_gl.txt
: >tonara.txt
# The bare window twice: as the toolkit starts by default, and without the
# OpenGL driver, as tonara starts.
for _ in $(seq "$runs"); do
  "$wait_map" 500 "$bare" >>bare.txt
  QT_XCB_GL_INTEGRATION=none "$wait_map" 500 "$bare" >>bare_no_gl.txt
  "$wait_map" 500 "$tonara" >>tonara.txt
done
bare_ms=$(cut -d' ' -f1 bare.txt | median)
tonara_ms=$(cut -d' ' -f1 tonara.txt | median)
bare_kb=$(cut -d' ' -f2 bare.txt | median)
tonara_kb=$(cut -d' ' -f2 tonara.txt | median)
plain_ms=$(cut -d' ' -f1 bare_no_gl.txt | median)
plain_kb=$(cut -d' ' -f2 bare_no_gl.txt | median)
# The benchmark's exit status says whether its speed targets were met; only
# its memory counter is read here.
"$build/bench/tonara_gui_bench" --benchmark_filter='^click_ok_to_repaint_98th_row' \
  >gui.txt 2>/dev/null || true
rows_mb=$(awk '$1 ~ /^click_ok_to_repaint_98th_row/ { print $NF; exit }' gui.txt)

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $runs starts each, medians"
echo "bare: the toolkit's defaults; in brackets, the bare window without the OpenGL driver"
printf '%-44s %8s %8s %6s %18s\n' "" "tonara" "bare" "ratio" "(bare, ratio)"
printf '%-44s %8.1f %8.1f %6.2f %18s\n' "start to mapped window, ms" "$tonara_ms" "$bare_ms" \
  "$(awk -v a="$tonara_ms" -v b="$bare_ms" 'BEGIN { print a / b }')" \
  "$(awk -v a="$tonara_ms" -v b="$plain_ms" 'BEGIN { printf "(%.1f, %.2f)", b, a / b }')"
printf '%-44s %8.1f %8.1f %6.2f %18s\n' "resident memory once shown, MB" \
  "$(awk -v k="$tonara_kb" 'BEGIN { print k / 1024 }')" "$(awk -v k="$bare_kb" 'BEGIN { print k / 1024 }')" \
  "$(awk -v a="$tonara_kb" -v b="$bare_kb" 'BEGIN { print a / b }')" \
  "$(awk -v a="$tonara_kb" -v b="$plain_kb" 'BEGIN { printf "(%.1f, %.2f)", b / 1024, a / b }')"
printf '%-44s %8.1f %8.1f %6.2f %18s\n' "resident memory at 98 rows (GUI bench), MB" "$rows_mb" \
  "$(awk -v k="$bare_kb" 'BEGIN { print k / 1024 }')" \
  "$(awk -v a="$rows_mb" -v k="$bare_kb" 'BEGIN { print a * 1024 / k }')" \
  "$(awk -v a="$rows_mb" -v k="$plain_kb" 'BEGIN { printf "(%.1f, %.2f)", k / 1024, a * 1024 / k }')"
