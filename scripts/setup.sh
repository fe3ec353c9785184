#!/usr/bin/env bash
# Installs what Tonara needs on Debian 12, but only what is missing.
#   bash scripts/setup.sh            building and running (run.sh, a package build)
#   bash scripts/setup.sh --test     also testing: fuzzers, benchmarks, the German
#                                    locale, the format check and the package
#                                    checks (test.sh, CI)
#   bash scripts/setup.sh --windows  also cross-building for Windows, packing it
#                                    and trying it under Wine (build-windows.sh,
#                                    test-windows.sh)
# The options combine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/lib/as-root.sh"

run_packages=(
  build-essential cmake qtbase5-dev         # the build (dpkg-dev, in build-essential, for the package)
  libqwt-qt5-dev libqt5svg5-dev             # the measuring view's plots and its SVG export
  libmuparser-dev                           # the formula parser of "Formula..." and tonara-cli formula
  file                                      # the package's library dependencies (cpack)
  fonts-wqy-zenhei                          # Chinese texts on Linux
  fonts-liberation fonts-arphic-uming       # the faces that stand in for the layout's font
  qttranslations5-l10n                      # the toolkit's own texts (buttons, file dialogs) in Chinese
  xvfb xauth                                # running without a desktop
)
test_packages=(
  clang libclang-rt-14-dev libbenchmark-dev # fuzzers and benchmarks
  locales                                   # a non-C locale for the tests
  clang-format                              # the format check of changed lines (git clang-format)
  lintian desktop-file-utils appstream man-db # checks of the installed package
  time                                      # peak memory in measure-memory.sh
  libxcb1-dev                               # the map watcher of measure-window.sh
  python3-dev pybind11-dev python3-numpy python3-pytest # the Python module and its tests
  python3-venv python3-pip python3-setuptools python3-wheel # pip install . of the module, checked offline
)
windows_packages=(
  make                           # the cross build's generator
  g++-mingw-w64-x86-64-posix     # the cross compiler (posix threads, as the Qt libraries)
  binutils-mingw-w64-x86-64      # windres for the icon, objdump for the checks of the executables
  zip unzip nsis                 # the portable zip and the installer (cpack)
  wine wine64                    # running the executables in the tests
  xdotool imagemagick            # the window under Wine: find it, press its buttons, look at it
  python3 locales                # comparing outputs; a German locale
)

packages=("${run_packages[@]}")
german_locale=false
for option in "$@"; do
  case "$option" in
    --test) packages+=("${test_packages[@]}"); german_locale=true ;;
    --windows) packages+=("${windows_packages[@]}"); german_locale=true ;;
    *) echo "setup.sh: unknown option $option (known: --test, --windows)" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  # apt's own progress stays visible: on a fresh machine this takes minutes.
  echo "Installing: ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 \
    install -y "${missing[@]}"
fi

# The number tests run under a German locale, where "," is the decimal separator.
if [ "$german_locale" = true ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Adding the de_DE.UTF-8 locale for the tests"
  as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  as_root locale-gen >/dev/null
fi
