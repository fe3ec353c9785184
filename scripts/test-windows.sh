#!/usr/bin/env bash
# Cross-builds and packs Tonara for Windows (build-windows.sh), then tries what
# a Windows user gets under Wine. CTest runs the Windows test suites through
# Wine (the build's emulator); this script does what CTest cannot: the
# executables as unpacked from the zip beside the Linux tonara-cli, the window
# under Xvfb, the installer and its uninstaller.
#
#   bash scripts/test-windows.sh [LINUX_TONARA_CLI]   # default build/test/src/cli/tonara-cli, built when missing
#
# Byte for byte: .wvt files from synth and convert, in an English and a German
# locale (Linux and Wine both), and info's output (Windows writes CR LF to a
# console, so line ends are compared as LF). Pixel for pixel: the plot image of
# render, but for the band below the spectrum axis where the axis numbers are
# drawn in whatever font the system has. The window: it starts from the zip,
# shows itself under its title, takes a typed frequency, switches language on
# its button (the settings file turns to "0"), ends on Quit, and looks the same
# under a German locale. Screenshots are left in OUT/shots. Exits non-zero
# when a check fails; skips (status 0) when the Qt for Windows is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux_cli="$(realpath -m "${1:-$root/build/test/src/cli/tonara-cli}")"
out="$root/build/windows"

if [ -z "${TONARA_UNDER_XVFB:-}" ]; then
  archive="${TONARA_QT_ARCHIVE:-$root/../shared/toolchains/qt5.15.8-mingw64.tar.xz}"
  if [ ! -f "$archive" ] && [ -z "${TONARA_REQUIRE_WINDOWS:-}" ]; then
    echo "test-windows: no Qt for Windows at $archive: the Windows build is skipped" >&2
    exit 0
  fi
  if [ ! -x "$linux_cli" ] && [ -z "${1:-}" ]; then
    bash "$root/scripts/setup.sh" --windows
    cmake -S "$root" --preset test > /dev/null
    cmake --build "$root/build/test" -j"$(nproc)" --target tonara-cli
  fi
  [ -x "$linux_cli" ] || { echo "test-windows: no Linux tonara-cli at $linux_cli" >&2; exit 1; }
  bash "$root/scripts/build-windows.sh" "$out"
  # One X server for the whole run: Wine wants a display even for console
  # programs now and then, and the window needs one.
  TONARA_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$linux_cli"
fi

version="$(cat "$out/cmake/tonara-version.txt")"
name="tonara-$version-win64"
work="$out/check"
rm -rf "$work" "$out/shots" && mkdir -p "$work" "$out/shots"
unzip -q "$out/$name.zip" -d "$work/zip"
app="$work/zip/$name"

# One Wine prefix per build folder, made once: its first start takes a while.
export WINEPREFIX="$out/wine" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no offer to install .NET or a browser engine
wine_loader=/usr/lib/wine/wine64
[ -x "$wine_loader" ] || wine_loader="$(command -v wine64 || command -v wine)"
wine() { timeout -k 10 "${WINE_TIMEOUT:-120}" "$wine_loader" "$@"; }
stop_wine() { timeout 20 wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
# A Wine server left from a run on another display would keep its desktop
# there, and the window would never show on ours.
stop_wine
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== making the Wine prefix"
  WINE_TIMEOUT=300 wine wineboot --init >/dev/null 2>&1 || true
  # The registry reaches the disk when the server ends.
  timeout 60 wineserver -w || true
fi
[ -f "$WINEPREFIX/system.reg" ] || { echo "test-windows: Wine did not make its prefix" >&2; exit 1; }
# The window asks for the family 宋体, a Song face that every Chinese Windows
# has; Wine gets the Song (Ming) face of Debian's fonts under that name.
LC_ALL=C.UTF-8 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 宋体 /d 'AR PL UMing CN' /f > /dev/null
# A steady text cursor, so that two screenshots of the same window match.
wine reg add 'HKCU\Control Panel\Desktop' /v CursorBlinkRate /d -1 /f > /dev/null

failures=0
checks_started=$SECONDS
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

fixtures="$root/tests/cli/fixtures"
cp "$fixtures/scope.csv" "$fixtures/header.wvt" "$work/"
cd "$work"

echo "== tonara-cli.exe beside the Linux tonara-cli"
# name | arguments after the command (eval'd for the quoted units)
synth_cases=(
  "fundamental|synth"
  "square|synth --harmonic 3:33.3:0 --harmonic 5:20:0 --frequency 1.5k --amplitude '500 mV' --offset '-250 mV'"
  "phases|synth --harmonic 2:100:90 --harmonic 7:0.1:359 --harmonic 99:50:180 --frequency '2 MHz' --amplitude 0.75"
  "scope|convert scope.csv --frequency 440"
  "pulse|shape pulse --duty 10 --orders 40 --sigma"
  "formula|formula 'sin(2*pi*t) + 0.3*sin(6*pi*t) + (t < 0.25 ? 0.1 : 0)'"
)
for locale in C.UTF-8 de_DE.UTF-8; do
  export LC_ALL="$locale" LANG="$locale"
  if [ "$locale" = de_DE.UTF-8 ]; then
    # Wine takes its Windows locale from the environment; make sure it did.
    if wine reg query 'HKCU\Control Panel\International' /v sDecimal 2>/dev/null | grep 'sDecimal.*,' > /dev/null; then
      pass "Wine runs with a German locale (decimal comma)"
    else
      fail "Wine did not take the German locale"
    fi
  fi
  for case in "${synth_cases[@]}"; do
    label="${case%%|*}"; args="${case#*|}"
    eval "set -- $args"
    "$linux_cli" "$@" --date "2024-05-17 14:03:09" -o "linux-$label.wvt"
    if wine "$app/tonara-cli.exe" "$@" --date "2024-05-17 14:03:09" -o "windows-$label.wvt" &&
       cmp -s "linux-$label.wvt" "windows-$label.wvt"; then
      pass "$locale: $1 $label: the same .wvt bytes"
    else
      fail "$locale: $1 $label: .wvt differs from Linux ($(cmp "linux-$label.wvt" "windows-$label.wvt" 2>&1 | head -n 1))"
    fi
  done
  for file in linux-square.wvt linux-phases.wvt linux-scope.wvt scope.csv header.wvt; do
    "$linux_cli" info "$file" --harmonics 5 > linux.txt
    if wine "$app/tonara-cli.exe" info "$file" --harmonics 5 | tr -d '\r' > windows.txt &&
       cmp -s linux.txt windows.txt; then
      pass "$locale: info $file: the same text"
    else
      fail "$locale: info $file differs from Linux:"; diff linux.txt windows.txt | head -n 5 || true
    fi
    "$linux_cli" info "$file" --json --harmonics 5 > linux.json
    wine "$app/tonara-cli.exe" info "$file" --json --harmonics 5 > windows.json || true
    if verdict="$(python3 "$root/scripts/compare-json.py" linux.json windows.json)"; then
      pass "$locale: info $file --json: $verdict"
    else
      fail "$locale: info $file --json differs from Linux: $verdict"
    fi
  done
done
export LC_ALL=C.UTF-8 LANG=C.UTF-8

# A refused file: the same message and exit status.
printf 'not a waveform' > bad.wvt
set +e
"$linux_cli" info bad.wvt > /dev/null 2> linux.txt; linux_status=$?
wine "$app/tonara-cli.exe" info bad.wvt > /dev/null 2> windows.raw; windows_status=$?
set -e
tr -d '\r' < windows.raw > windows.txt
if [ "$linux_status" = "$windows_status" ] && cmp -s linux.txt windows.txt; then
  pass "a refused file: status $windows_status, the same message"
else
  fail "a refused file: Linux $linux_status $(cat linux.txt), Windows $windows_status $(cat windows.txt)"
fi

echo "== what a killed save leaves, the next save removes"
# A save killed between writing its temporary file and renaming it leaves
# ".tonara-PID-*.tmp"; the next save into that folder removes it once no
# process of that id runs. Windows ids are multiples of 4 below 2^32; this
# one names no process; a name not ours stays.
rm -rf leftovers && mkdir leftovers
printf 'x' > "leftovers/.tonara-4294967292-abcdefgh.tmp"
printf 'x' > "leftovers/.tonara-notes.tmp"
if wine "$app/tonara-cli.exe" synth --date "2024-05-17 14:03:09" -o leftovers/wave.wvt &&
   [ "$(ls -A leftovers | sort | tr '\n' ' ')" = ".tonara-notes.tmp wave.wvt " ]; then
  pass "a dead process's temporary file is removed by the next save, others stay"
else
  fail "leftovers after the next save: $(ls -A leftovers | tr '\n' ' ')"
fi

# Killed for real, at random moments of a batch long enough that most kills
# land while it writes: every output is whole or absent, and once the next
# run is over no temporary file is left.
inputs=()
for i in $(seq 0 199); do cp scope.csv "k$i.csv"; inputs+=("k$i.csv"); done
rm -rf whole killed && mkdir whole killed
batch=(convert "${inputs[@]}" -j 2 --frequency 440 --date "2024-05-17 14:03:09")
started=$(date +%s%N)
wine "$app/tonara-cli.exe" "${batch[@]}" --out-dir whole > /dev/null
run_ms=$(( ($(date +%s%N) - started) / 1000000 ))
torn="" left=0
for kill in $(seq 20); do
  "$wine_loader" "$app/tonara-cli.exe" "${batch[@]}" --out-dir killed > /dev/null 2>&1 &
  job=$!
  sleep "$(awk -v r="$RANDOM" -v ms="$run_ms" 'BEGIN { printf "%.3f", r / 32768 * ms / 1000 }')"
  kill -9 "$job" 2>/dev/null || true
  wait "$job" 2>/dev/null || true
  for file in killed/k*.wvt; do
    [ -e "$file" ] && ! cmp -s "$file" "whole/${file#killed/}" && torn="$torn ${file#killed/}"
  done
  left=$((left + $(ls -A killed | grep -c '^\.tonara-' || true)))
done
wine "$app/tonara-cli.exe" "${batch[@]}" --out-dir killed > /dev/null
if [ -z "$torn" ] && [ "$(ls -A killed)" = "$(ls -A whole)" ]; then
  pass "20 kills of a ${run_ms} ms batch of 200 files: no torn output, $left temporary file(s) seen after a kill, none after the next run"
else
  fail "killed batches: torn:${torn:- none}; left after the next run: $(ls -A killed | grep '^\.' | tr '\n' ' ')"
fi

echo "== file names in any script, under an English Windows"
# The C runtime's argv turns what the code page (1252 here) lacks into "?";
# the programs must take the UTF-16 command line and open files by it.
acp="$(wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null | tr -d '\r' | awk '/ACP/ {print $3}')"
[ "$acp" = 1252 ] && pass "Wine runs with an English code page (1252)" || fail "Wine's code page is ${acp:-unknown}, not 1252"
long_name="$(printf '波%.0s' $(seq 83))xx.wvt" # 255 bytes, the longest a Linux name can be
name_cases=("Chinese|波形.wvt" "Cyrillic|волна.wvt" "accented|Fréquence_àéü.wvt" "emoji|🎵wave.wvt"
            "255 bytes|$long_name")
"$linux_cli" synth --harmonic 3:33.3:0 --date "2024-05-17 14:03:09" -o names-reference.wvt
for case in "${name_cases[@]}"; do
  label="${case%%|*}"; file="${case#*|}"
  rm -rf names && mkdir names
  if wine "$app/tonara-cli.exe" synth --harmonic 3:33.3:0 --date "2024-05-17 14:03:09" -o "names/$file" &&
     cmp -s names-reference.wvt "names/$file"; then
    pass "$label name: synth -o writes it under its own name"
  else
    fail "$label name: synth -o did not write names/$file ($(ls names | head -n 1))"
  fi
  cp names-reference.wvt "names/$file"
  if wine "$app/tonara-cli.exe" info "names/$file" | tr -d '\r' | grep '32768' > /dev/null; then
    pass "$label name: info reads a Linux-made file"
  else
    fail "$label name: info cannot read it"
  fi
  if wine "$app/tonara-cli.exe" render "names/$file" -o "names/${file%.wvt}.png" &&
     [ "$(identify -format '%wx%h' "names/${file%.wvt}.png" 2>/dev/null)" = 510x422 ]; then
    pass "$label name: render reads it and writes its image"
  else
    fail "$label name: render failed"
  fi
done

# Every DLL shipped is named in the notices, which the licences folder follows.
unnamed=""
for dll in $(cd "$app" && find . -name '*.dll' | sed 's|^\./||'); do
  # A plugin is named by its folder (platforms\, styles\, ...).
  pattern="$(basename "$dll")"; [ "$(dirname "$dll")" = . ] || pattern="$(dirname "$dll")\\"
  grep -F -e "$pattern" "$app/THIRD-PARTY-NOTICES.txt" > /dev/null || unnamed="$unnamed $dll"
done
if [ -z "$unnamed" ] && [ -s "$app/licenses/LGPL-3.txt" ] && [ -s "$app/licenses/GCC-runtime-copyright.txt" ] &&
   grep 'GCC RUNTIME LIBRARY EXCEPTION' "$app/licenses/GCC-runtime-copyright.txt" > /dev/null &&
   grep winpthreads "$app/licenses/MinGW-w64-copyright.txt" > /dev/null; then
  pass "the zip carries the licence notices of all its $(cd "$app" && find . -name '*.dll' | wc -l) DLLs"
else
  fail "licence notices missing for:${unnamed:- (the licences folder)}"
fi

# The plot image: every pixel above the spectrum's axis numbers (the curve,
# both frames, the bars, the axes and their ticks) must be the same; the
# band of numbers below y = 399 is drawn in each system's own font (Windows
# has a smaller default one).
for input in linux-square.wvt linux-phases.wvt scope.csv; do
  "$linux_cli" render "$input" -o linux.png
  wine "$app/tonara-cli.exe" render "$input" -o windows.png || true
  if [ "$(identify -format '%wx%h' windows.png 2>/dev/null)" != 510x422 ]; then
    fail "render $input: no 510 x 422 image"
    continue
  fi
  convert linux.png -crop 510x399+0+0 +repage linux-plots.png
  convert windows.png -crop 510x399+0+0 +repage windows-plots.png
  differing="$(compare -metric AE linux-plots.png windows-plots.png null: 2>&1 || true)"
  everywhere="$(compare -metric AE linux.png windows.png null: 2>&1 || true)"
  if [ "$differing" = 0 ]; then
    pass "render $input: plots pixel-equal ($everywhere pixels of the axis numbers differ)"
  else
    fail "render $input: $differing pixels of the plots differ"
  fi
  # The numbers must be there all the same: dark pixels in the band, from
  # the "0" under the axis's start to the last number near its end.
  ink() { convert "$1" -crop 499x20+1+399 +repage -background white -alpha remove -threshold 90% \
            -format '%@' info: 2>/dev/null | sed 's/^\([0-9]*\)x[0-9]*+\([0-9]*\)+.*/\1 \2/'; }
  read -r linux_width linux_left <<< "$(ink linux.png)"
  read -r windows_width windows_left <<< "$(ink windows.png)"
  if [ "${windows_width:-0}" -ge $((linux_width * 8 / 10)) ] &&
     [ "${windows_left:-99}" -ge $((linux_left - 3)) ] && [ "${windows_left:-99}" -le $((linux_left + 3)) ]; then
    pass "render $input: the axis numbers span columns $windows_left..$((windows_left + windows_width)) (Linux: $linux_left..$((linux_left + linux_width)))"
  else
    fail "render $input: axis numbers missing or misplaced (${windows_width:-0} columns from ${windows_left:-?}; Linux $linux_width from $linux_left)"
  fi
done

echo "== test suites as Windows programs (CTest, under Wine)"
# The build's emulator (cmake/wine-run.sh.in) runs them in this prefix, with
# the DLL folders on Wine's search path.
if (cd "$out/cmake" && ctest -j"$(nproc)" --output-on-failure > "$work/ctest.log" 2>&1); then
  pass "$(grep 'tests passed' "$work/ctest.log")"
else
  fail "the Windows test suites:"; grep -E 'tests passed|Failed|\*\*\*' "$work/ctest.log" | head -n 20 || true
fi

echo "== tonara.exe"
exe_check() { # file, wanted subsystem text
  local headers; headers="$(x86_64-w64-mingw32-objdump -p "$app/$1")"
  if grep "^Subsystem.*($2)" <<< "$headers" > /dev/null; then
    pass "$1: $2 subsystem"
  else
    fail "$1: not a $2 program"
  fi
}
exe_check tonara.exe "Windows GUI"
exe_check tonara-cli.exe "Windows CUI"
exe_check tonara-cli-render.exe "Windows CUI"
# The icon is in the executables: the 32 x 32 image of velmora.ico (its
# second directory entry) appears among their bytes.
for exe in tonara.exe tonara-cli.exe; do
  if python3 - "$root/resources/velmora.ico" "$app/$exe" <<'EOF'
import struct, sys
icon = open(sys.argv[1], "rb").read()
size, offset = struct.unpack_from("<II", icon, 6 + 16 + 8)
sys.exit(icon[offset:offset + size] not in open(sys.argv[2], "rb").read())
EOF
  then
    pass "$exe: carries the icon"
  else
    fail "$exe: the icon is not in the executable"
  fi
done

wait_for() { # seconds, command...: polls until the command succeeds
  local until=$((SECONDS + $1)); shift
  until "$@"; do [ "$SECONDS" -lt "$until" ] || return 1; sleep 0.5; done
}
# The window titled Tonara, looked for until it shows: a single search can
# fail outright when another window goes away while it looks.
find_window() { # seconds
  local until=$((SECONDS + $1)) found
  while [ "$SECONDS" -lt "$until" ]; do
    found="$(xdotool search --name '^Tonara$' 2>/dev/null | head -n 1 || true)"
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.5
  done
  return 1
}
ini_is() { [ "$(cat desk/system.ini 2>/dev/null)" = "$1" ]; }
press() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# Types 1.5k into the frequency field and ends the entry: the field shows
# "1.5 KHz" (the cursor stays in it).
enter_frequency() {
  press 305 140; sleep 0.3
  xdotool key ctrl+a; xdotool type 1.5k; xdotool key Return; sleep 1
}

# The window, started from the zip in a fresh working folder as a user would.
mkdir -p desk && cp "$app/velmora.ico" desk/
(
  cd desk; status=0
  WINE_TIMEOUT=90 wine "$app/tonara.exe" 2> ../window.log || status=$?
  echo "$status" > ../window-status
) &
window_job=$!
started=$SECONDS
window="$(find_window 90 || true)"
if [ -z "$window" ]; then
  fail "the window titled Tonara did not show within 90 s"
  import -window root "$out/shots/no-window.png" || true
  tail -n 20 window.log || true
else
  pass "the window titled Tonara shows (after $((SECONDS - started)) s)"
  # Without a window manager the X window is the client area (520 x 610);
  # buttons are pressed at their own places in it.
  geometry="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
  [ "$geometry" = 520x610 ] && pass "the window is 520 x 610" || fail "the window is $geometry"
  wait_for 20 ini_is 1 && pass "a fresh start writes system.ini: English" || fail "system.ini after start: $(cat desk/system.ini 2>&1)"
  sleep 2
  import -window "$window" start.png
  enter_frequency
  import -window "$window" "$out/shots/window-english.png"
  typed="$(compare -metric AE <(convert start.png -crop 76x21+267+130 png:-) \
             <(convert "$out/shots/window-english.png" -crop 76x21+267+130 png:-) null: 2>&1 || true)"
  [ "$typed" != 0 ] && pass "typing 1.5k changes the frequency field" || fail "typing did not reach the frequency field"
  press 479 30 # the language button
  if wait_for 20 ini_is 0; then
    pass "the language button switches to Chinese (system.ini holds 0)"
  else
    fail "the language button did not switch: system.ini holds $(cat desk/system.ini 2>&1)"
  fi
  sleep 2
  import -window "$window" "$out/shots/window-chinese.png"
  changed="$(compare -metric AE "$out/shots/window-english.png" "$out/shots/window-chinese.png" null: 2>&1 || true)"
  [ "$changed" != 0 ] && pass "the window looks different in Chinese ($changed pixels)" || fail "the window did not change with the language"
  press 479 82 # Quit
fi
if [ -n "$window" ]; then
  if wait_for 30 test -f window-status; then
    status="$(cat window-status)"
    [ "$status" = 0 ] && pass "Quit ends tonara.exe (status 0)" || fail "tonara.exe ended with status $status"
  else
    fail "tonara.exe did not end after Quit"
  fi
fi
stop_wine # whatever is left of the window, should it hang
wait "$window_job" 2>/dev/null || true

# The same window under a German Windows locale, with the same 1.5k typed:
# the field and the axis numbers keep their decimal points, so it looks
# exactly like the first.
mkdir -p desk-de && cp "$app/velmora.ico" desk-de/
# Wine starts afresh here (the server was stopped): on a busy machine that
# can take a minute, so the waits are long; they end as soon as it is up.
(cd desk-de; LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 WINE_TIMEOUT=240 wine "$app/tonara.exe" 2>> ../window.log || true) &
german_job=$!
window="$(find_window 180 || true)"
if [ -z "$window" ]; then
  fail "the window did not show under a German locale within 180 s"
  import -window root "$out/shots/no-german-window.png" || true
elif ! wait_for 60 test -f desk-de/system.ini; then
  fail "under a German locale the window wrote no system.ini within 60 s"
else
  sleep 2
  enter_frequency
  import -window "$window" "$out/shots/window-german-locale.png"
  changed="$(compare -metric AE "$out/shots/window-english.png" "$out/shots/window-german-locale.png" null: 2>&1 || true)"
  [ "$changed" = 0 ] && pass "under a German locale the window looks the same" ||
    fail "under a German locale $changed pixels of the window differ (see $out/shots)"
  press 479 82
  wait_for 30 eval '! kill -0 "$german_job" 2>/dev/null' || fail "tonara.exe under a German locale did not end on Quit"
fi
stop_wine

echo "== the installer"
users="$WINEPREFIX/drive_c/users/$(id -un)"
installed="$users/AppData/Local/Programs/Tonara"
menu_entry="$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tonara.lnk"
rm -rf "$installed"
if wine "$out/$name-setup.exe" /S && [ -f "$installed/tonara.exe" ] && [ -f "$installed/platforms/qwindows.dll" ]; then
  pass "the installer puts Tonara in the user's own programs folder, without asking for rights"
  diff <(cd "$app" && find . -type f | sort) <(cd "$installed" && find . -type f ! -name uninstall.exe | sort) > /dev/null &&
    pass "the installed files are the zip's" || fail "the installed files differ from the zip's"
  [ -f "$users/AppData/Roaming/Tonara/velmora.ico" ] && pass "the per-user working folder holds the icon" ||
    fail "no per-user working folder"
  # The menu entry starts the window in that folder: its settings file appears there.
  if [ -f "$menu_entry" ]; then
    rm -f "$users/AppData/Roaming/Tonara/system.ini" # kept by an earlier uninstall
    (WINE_TIMEOUT=90 wine start /wait "$(wine winepath -w "$menu_entry" | tr -d '\r')" > /dev/null 2>&1 || true) &
    menu_job=$!
    window="$(find_window 60 || true)"
    if [ -n "$window" ] && wait_for 20 test -f "$users/AppData/Roaming/Tonara/system.ini"; then
      pass "the Start-menu entry starts Tonara in the per-user folder"
    else
      fail "the Start-menu entry did not start Tonara in the per-user folder"
    fi
    [ -n "$window" ] && press 479 82
    wait_for 30 eval '! kill -0 "$menu_job" 2>/dev/null' || fail "tonara.exe from the menu entry did not end on Quit"
    stop_wine
  else
    fail "no Start-menu entry"
  fi
  association="$(wine reg query 'HKCU\Software\Classes\Tonara.wvt\shell\open\command' /ve 2>/dev/null | tr -d '\r' || true)"
  if wine reg query 'HKCU\Software\Classes\.wvt' /ve 2>/dev/null | grep Tonara.wvt > /dev/null &&
     echo "$association" | grep 'tonara.exe" "%1"' > /dev/null; then
    pass ".wvt files open with tonara.exe"
  else
    fail "no .wvt association: $association"
  fi
  if wine "$installed/uninstall.exe" /S "_?=$(wine winepath -w "$installed" 2>/dev/null | tr -d '\r')" &&
     [ ! -e "$installed/tonara.exe" ] && [ ! -e "$installed/THIRD-PARTY-NOTICES.txt" ] && [ ! -e "$installed/licenses" ] &&
     [ ! -e "$menu_entry" ] &&
     ! wine reg query 'HKCU\Software\Classes\.wvt' /ve > /dev/null 2>&1; then
    pass "the uninstaller removes the program, the menu entry and the association"
  else
    fail "the uninstaller left things behind"
  fi
else
  fail "the installer did not install"
fi

echo "== Windows checks: $failures failed ($((SECONDS - checks_started)) s under Wine)"
[ "$failures" -eq 0 ]
