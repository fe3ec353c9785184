#!/usr/bin/env bash
# Puts the licence notices of every DLL in a Windows stage folder beside them:
# THIRD-PARTY-NOTICES.txt and the full texts in licenses\, taken from the
# Debian packages the DLLs come from (muParser's and Qwt's cmake/windows-package.cmake
# adds from their own archive). Fails when a DLL has no known notice,
# so that a new dependency cannot ship without its licence.
#
#   bash packaging/windows/notices.sh STAGE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
stage="$1"

# What each DLL is; a DLL that matches none of these stops the build.
notice_of() {
  case "$1" in
    Qt5*.dll | platforms/*.dll | styles/*.dll | imageformats/*.dll) echo qt ;;
    libstdc++-6.dll | libgcc_s_seh-1.dll) echo gcc ;;
    libwinpthread-1.dll) echo winpthreads ;;
    libmuparser.dll) echo muparser ;;
    qwt.dll) echo qwt ;;
    *) echo unknown ;;
  esac
}
missing=0
while IFS= read -r dll; do
  if [ "$(notice_of "$dll")" = unknown ]; then
    echo "notices: $dll has no licence notice; add it to packaging/windows/notices.sh" >&2
    missing=1
  fi
done < <(cd "$stage" && find . -name '*.dll' | sed 's|^\./||' | sort)
[ "$missing" = 0 ] || exit 1

# Text files for Windows: CR LF line ends.
crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }
mkdir -p "$stage/licenses"
crlf "$here/THIRD-PARTY-NOTICES.txt" "$stage/THIRD-PARTY-NOTICES.txt"
crlf /usr/share/common-licenses/LGPL-3 "$stage/licenses/LGPL-3.txt"
crlf /usr/share/common-licenses/GPL-3 "$stage/licenses/GPL-3.txt"
crlf /usr/share/doc/libqt5core5a/copyright "$stage/licenses/Qt-copyright.txt"
crlf /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$stage/licenses/GCC-runtime-copyright.txt"
crlf /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/MinGW-w64-copyright.txt"
