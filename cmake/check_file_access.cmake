# Lists every place in the sources that opens a file and fails when one goes
# around the bounded file layer (core/files/file_access.cpp for reading,
# core/files/atomic_save.cpp for writing). Anything else that opens must say
# on its line, in a comment starting "bounded:", why it is safe (memory, or
# a stream read through a bounded reader).
#   cmake -DSRC=<src folder> -P check_file_access.cmake
cmake_policy(SET CMP0057 NEW)
if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<src folder> -P check_file_access.cmake")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)

set(layer "core/files/file_access.cpp;core/files/atomic_save.cpp")
# Calls and types that open a file by name or descriptor, or read one whole.
set(opening
  "\\.open\\(" "::open\\(" "[^a-z_]open\\(" "fopen" "freopen" "fstream" "QSaveFile" "QTemporaryFile"
  "QImageReader[ (]" "QImageWriter[ (]" "addFile\\(" "\\.load\\(" "QPixmap\\(\"" "QSettings"
  "QFile::copy" "readAll\\(" "\\.save\\([^)]")

file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(faults 0)
set(places 0)
foreach(source IN LISTS sources)
  file(STRINGS ${SRC}/${source} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "^[ \t]*(//|#[ \t]*include).*$" "" code "${line}")
    set(opens FALSE)
    foreach(pattern IN LISTS opening)
      if(code MATCHES "${pattern}")
        set(opens TRUE)
      endif()
    endforeach()
    if(NOT opens)
      continue()
    endif()
    math(EXPR places "${places} + 1")
    string(STRIP "${line}" shown)
    if(source IN_LIST layer)
      message(STATUS "layer     ${source}:${number}: ${shown}")
    elseif(line MATCHES "// bounded: ")
      message(STATUS "explained ${source}:${number}: ${shown}")
    else()
      message(SEND_ERROR "${source}:${number} opens a file around the bounded layer: ${shown}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} place(s) open a file around the bounded layer")
endif()
message(STATUS "files: all ${places} places that open a file go through the bounded layer")
