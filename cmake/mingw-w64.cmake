# Cross-builds Tonara for 64-bit Windows with Debian's MinGW-w64 compiler.
# The posix-thread variant is named directly: the Qt libraries we link were
# built with it, and the win32-thread variant lacks std::thread and friends.
# No system-wide alternative needs changing.
#
#   cmake --preset windows      (the libraries unpacked by scripts/build-windows.sh), or
#   cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DTONARA_QT_WINDOWS=/path/to/opt/tonara-qt5-mingw64 \
#         -DTONARA_MUPARSER_WINDOWS=/path/to/opt/tonara-muparser-mingw64 \
#         -DTONARA_QWT_WINDOWS=/path/to/opt/tonara-qwt-mingw64
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

# The Qt for Windows, unpacked; its bin/ holds Linux host tools (moc, rcc).
set(TONARA_QT_WINDOWS "" CACHE PATH "Qt 5 built for 64-bit Windows (the folder holding lib/cmake/Qt5)")
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_triple})
if(TONARA_QT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TONARA_QT_WINDOWS})
  list(APPEND CMAKE_PREFIX_PATH ${TONARA_QT_WINDOWS})
endif()
# muParser and Qwt for Windows, unpacked (each the folder holding include/ and lib/).
set(TONARA_MUPARSER_WINDOWS "" CACHE PATH "muParser built for 64-bit Windows")
if(TONARA_MUPARSER_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TONARA_MUPARSER_WINDOWS})
  list(APPEND CMAKE_PREFIX_PATH ${TONARA_MUPARSER_WINDOWS})
endif()
set(TONARA_QWT_WINDOWS "" CACHE PATH "Qwt built for 64-bit Windows against that Qt")
if(TONARA_QWT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TONARA_QWT_WINDOWS})
endif()
# Try-compiles run in their own project and see only what is listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TONARA_QT_WINDOWS TONARA_MUPARSER_WINDOWS TONARA_QWT_WINDOWS)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
