#!/usr/bin/env bash
# Cross-builds tonara.exe and tonara-cli.exe for 64-bit Windows on Debian, with
# the test suites that CTest runs under Wine, and packs the programs twice
# with CPack: a portable zip and a per-user installer.
#
#   bash scripts/build-windows.sh [OUT]     # OUT defaults to build/windows
#
# Needs the Qt for Windows archive (qt5.15.8-mingw64.tar.xz) and the one with
# muParser and Qwt (muparser2.3.3-qwt6.1.4-mingw64.tar.xz); they are looked for in
# $TONARA_QT_ARCHIVE and $TONARA_LIBS_ARCHIVE, then in ../shared/toolchains/
# beside the checkout, and unpacked into OUT (the archives are only read).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build/windows}" && cd "${1:-$root/build/windows}" && pwd)"
bash "$root/scripts/setup.sh" --windows
started=$SECONDS

# unpack ARCHIVE FOLDER INSIDE VARIABLE: ARCHIVE into OUT/FOLDER, once per
# version of the archive; INSIDE is the folder it holds.
unpack() {
  local archive="$1" folder="$out/$2" inside="$out/$2/$3"
  if [ ! -f "$inside/.unpacked" ] || [ "$archive" -nt "$inside/.unpacked" ]; then
    [ -f "$archive" ] || { echo "build-windows: no $2 for Windows at $archive (set $4)" >&2; exit 1; }
    echo "== unpacking $(basename "$archive")"
    rm -rf "$folder" && mkdir -p "$folder"
    tar -C "$folder" -xJf "$archive"
    touch "$inside/.unpacked"
  fi
}
toolchains="$root/../shared/toolchains"
unpack "${TONARA_QT_ARCHIVE:-$toolchains/qt5.15.8-mingw64.tar.xz}" qt opt/tonara-qt5-mingw64 TONARA_QT_ARCHIVE
unpack "${TONARA_LIBS_ARCHIVE:-$toolchains/muparser2.3.3-qwt6.1.4-mingw64.tar.xz}" libs \
  opt/tonara-muparser-mingw64 TONARA_LIBS_ARCHIVE
qt="$out/qt/opt/tonara-qt5-mingw64"
muparser="$out/libs/opt/tonara-muparser-mingw64"
qwt="$out/libs/opt/tonara-qwt-mingw64"

echo "== cross-building tonara.exe, tonara-cli.exe (with tonara-cli-render.exe, its render command) and the Windows test suites"
cmake -S "$root" --preset windows -B "$out/cmake" -DTONARA_QT_WINDOWS="$qt" \
  -DTONARA_MUPARSER_WINDOWS="$muparser" -DTONARA_QWT_WINDOWS="$qwt" -DTONARA_WINE_PREFIX="$out/wine" >/dev/null
cmake --build "$out/cmake" -j"$(nproc)"

# CPack installs the programs with their DLLs, plugins, texts and licence
# notices (cmake/windows-package.cmake) and packs that folder twice.
echo "== packing"
name="tonara-$(cat "$out/cmake/tonara-version.txt")-win64"
rm -f "$out/$name.zip" "$out/$name-setup.exe"
cpack --config "$out/cmake/CPackConfig.cmake" -B "$out" >/dev/null
ls -l "$out/$name.zip" "$out/$name-setup.exe" | awk '{print $5, $9}'
echo "== Windows build and packing took $((SECONDS - started)) s"
