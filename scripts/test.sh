#!/usr/bin/env bash
# Checks the format of the changed C++ lines (scripts/check-format.sh), then
# builds Tonara and runs every CTest suite twice: a plain build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer. Between them the Windows
# build is made and tried under Wine beside the plain one; last, each fuzz
# target runs for 30 s (scripts/fuzz.sh). Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" --test
jobs="$(nproc)"

echo "== format of the changed lines"
bash "$root/scripts/check-format.sh"

run_suite() { # configure preset (CMakePresets.json), whose folder is build/<preset>
  local dir="$root/build/$1"
  cmake -S "$root" --preset "$1" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")
}

echo "== plain build"
run_suite test

echo "== Windows build under Wine"
windows_start=$SECONDS
bash "$root/scripts/test-windows.sh" "$root/build/test/src/cli/tonara-cli"
echo "== Windows build and checks took $((SECONDS - windows_start)) s"

echo "== sanitizer build"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
run_suite asan

echo "== fuzz smoke"
bash "$root/scripts/fuzz.sh" 30
