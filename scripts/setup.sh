#!/usr/bin/env bash
# Installs what Tonara needs on Debian 12, but only what is missing.
#   bash scripts/setup.sh          building and running (run.sh, a package build)
#   bash scripts/setup.sh --test   also testing: fuzzers, benchmarks, the German
#                                  locale and the package checks (test.sh, CI)
set -euo pipefail

run_packages=(
  build-essential cmake qtbase5-dev         # the build (dpkg-dev, in build-essential, for the package)
  file                                      # the package's library dependencies (cpack)
  fonts-wqy-zenhei                          # Chinese texts on Linux
  fonts-liberation fonts-arphic-uming       # the faces that stand in for the layout's font
  qttranslations5-l10n                      # the toolkit's own texts (buttons, file dialogs) in Chinese
  xvfb xauth                                # running without a desktop
)
test_packages=(
  clang libclang-rt-14-dev libbenchmark-dev # fuzzers and benchmarks
  locales                                   # a non-C locale for the tests
  lintian desktop-file-utils appstream man-db # checks of the installed package
  time                                      # peak memory in measure-memory.sh
  libxcb1-dev                               # the map watcher of measure-window.sh
  python3-dev pybind11-dev python3-numpy python3-pytest # the Python module and its tests
)

packages=("${run_packages[@]}")
if [ "${1:-}" = "--test" ]; then
  packages+=("${test_packages[@]}")
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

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
if [ "${1:-}" = "--test" ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Adding the de_DE.UTF-8 locale for the tests"
  as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  as_root locale-gen >/dev/null
fi
