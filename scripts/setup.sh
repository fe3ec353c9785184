#!/usr/bin/env bash
# Installs what building, running and testing Tonara need on Debian 12, but
# only what is missing. Sourced by run.sh and test.sh.
set -euo pipefail

tonara_packages=(
  build-essential cmake qtbase5-dev         # the build
  fonts-wqy-zenhei                          # Chinese texts on Linux
  locales                                   # a non-C locale for the tests
  xvfb xauth                                # running without a desktop
  clang libclang-rt-14-dev libbenchmark-dev # fuzzers and benchmarks
  python3-dev pybind11-dev python3-numpy python3-pytest # the Python module and its tests
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${tonara_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The number tests run under a German locale, where "," is the decimal separator.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  as_root locale-gen >/dev/null
fi
