#!/usr/bin/env bash
# Installs what cross-building Tonara for Windows, packing it and trying it
# under Wine need on Debian 12, but only what is missing. The Linux tools
# come from setup.sh.
set -euo pipefail

windows_packages=(
  cmake make                     # the build
  g++-mingw-w64-x86-64-posix     # the cross compiler (posix threads, as the Qt libraries)
  binutils-mingw-w64-x86-64      # windres for the icon, objdump for the DLL list
  zip unzip nsis                 # the portable zip and the installer
  wine wine64                    # running the executables in the tests
  xvfb xauth xdotool imagemagick # the window under Wine: find it, press its buttons, look at it
  fonts-arphic-uming             # a Song face for the window's Chinese font under Wine
  python3 locales                # comparing outputs; a German locale
  qttranslations5-l10n           # the toolkit's Chinese texts shipped beside the program
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${windows_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  as_root locale-gen >/dev/null
fi
