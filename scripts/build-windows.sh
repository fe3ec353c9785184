#!/usr/bin/env bash
# Cross-builds tonara.exe and tonara-cli.exe for 64-bit Windows on Debian and
# packs them twice: a portable zip and a per-user installer.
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

echo "== cross-building tonara.exe and tonara-cli.exe (with tonara-cli-render.exe, its render command)"
cmake -S "$root" --preset windows -B "$out/cmake" -DTONARA_QT_WINDOWS="$qt" \
  -DTONARA_MUPARSER_WINDOWS="$muparser" -DTONARA_QWT_WINDOWS="$qwt" >/dev/null
cmake --build "$out/cmake" -j"$(nproc)" --target tonara tonara-cli tonara-cli-render

version="$(cat "$out/cmake/tonara-version.txt")"
name="tonara-$version-win64"
stage="$out/stage/$name"
rm -rf "$out/stage" && mkdir -p "$stage"
cp "$out/cmake/src/tonara.exe" "$out/cmake/src/cli/tonara-cli.exe" \
  "$out/cmake/src/cli/tonara-cli-render.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe

# Plugins: the platform (tonara-cli render draws through it too, for the
# system's fonts), the Windows style, the .ico reader for the window icon file.
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll)
for plugin in "${plugins[@]}"; do
  mkdir -p "$stage/$(dirname "$plugin")"
  cp "$qt/plugins/$plugin" "$stage/$plugin"
done

# Every DLL the executables and plugins load that Windows itself does not
# have: followed through the import tables, looked up in Qt's bin/ and the
# MinGW runtime folders. A DLL found nowhere is taken to be a system one.
search=("$qt/bin" "$muparser/bin" "$qwt/lib" /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib)
queue=("$stage"/*.exe)
for plugin in "${plugins[@]}"; do queue+=("$stage/$plugin"); done
while [ "${#queue[@]}" -gt 0 ]; do
  file="${queue[0]}"; queue=("${queue[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -f "$stage/$dll" ] && continue
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$stage/$dll"
        queue+=("$stage/$dll")
        break
      fi
    done
  done
done
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.dll "$stage"/*/*.dll

# The toolkit's Chinese texts (standard buttons, file dialogs). The Qt for
# Windows archive holds no translations; the catalogue is the same file for
# every platform of one Qt version, so Debian's (qttranslations5-l10n, Qt
# 5.15.8 as the archive) goes beside the program.
mkdir -p "$stage/translations"
cp /usr/share/qt5/translations/qtbase_zh_CN.qm "$stage/translations/"

cp "$root/resources/velmora.ico" "$stage/"
cp "$root/README.md" "$stage/README.md"
cp -r "$root/docs" "$stage/docs"
[ -f "$root/LICENSE" ] && cp "$root/LICENSE" "$stage/LICENSE"
# The licence of every DLL shipped, in the zip and the installer alike.
bash "$root/packaging/windows/notices.sh" "$stage"
sed 's/\r*$/\r/' "$muparser/share/doc/muparser/LICENSE" > "$stage/licenses/muParser-LICENSE.txt"
sed 's/\r*$/\r/' "$qwt/share/doc/qwt/COPYING" > "$stage/licenses/Qwt-COPYING.txt"

echo "== packing"
rm -f "$out/$name.zip"
(cd "$out/stage" && zip -q -9 -r "$out/$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
  "$root/packaging/windows/tonara.nsi"
ls -l "$out/$name.zip" "$out/$name-setup.exe" | awk '{print $5, $9}'
echo "== Windows build and packing took $((SECONDS - started)) s"
