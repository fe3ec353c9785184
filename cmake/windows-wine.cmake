# A Windows cross build runs its test programs under Wine: CTest starts each
# through this emulator. It finds the toolkit's, the libraries' and MinGW's
# DLLs where they lie (WINEPATH), so the tests need no copies beside them.
# Included before the targets are made, which take the emulator then.

# The folders of the DLLs the programs load: the toolkit's bin/, muParser's
# bin/, Qwt's lib/ and the MinGW runtime of the compiler in use. The
# packaging (windows-package.cmake) looks up the DLLs it ships there too.
set(TONARA_WINDOWS_DLL_DIRS "")
foreach(dir "${TONARA_QT_WINDOWS}/bin" "${TONARA_MUPARSER_WINDOWS}/bin" "${TONARA_QWT_WINDOWS}/lib")
  if(IS_DIRECTORY "${dir}")
    list(APPEND TONARA_WINDOWS_DLL_DIRS "${dir}")
  endif()
endforeach()
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
    get_filename_component(found_dir "${found}" DIRECTORY)
    get_filename_component(found_dir "${found_dir}" REALPATH)
    list(APPEND TONARA_WINDOWS_DLL_DIRS "${found_dir}")
  endif()
endforeach()
list(REMOVE_DUPLICATES TONARA_WINDOWS_DLL_DIRS)

set(TONARA_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH
    "Wine prefix the cross-built tests run in (made on first use)")
find_program(TONARA_WINE_LOADER NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TONARA_WINE_LOADER NAMES wine64 wine)
if(TONARA_WINE_LOADER)
  set(wine_path "")
  foreach(dir ${TONARA_WINDOWS_DLL_DIRS})
    string(REPLACE "/" "\\" dir "Z:${dir}")
    list(APPEND wine_path "${dir}")
  endforeach()
  set(TONARA_WINE_PATH "${wine_path}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_BINARY_DIR}/wine-run.sh)
else()
  message(STATUS "Windows tests: no Wine, so CTest cannot run them")
endif()
