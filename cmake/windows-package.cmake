# What a Windows user gets, laid out as cmake --install puts it and as the
# zip and the installer (cpack -G ZIP, cpack -G NSIS) carry it: the three
# programs side by side, every DLL they load that Windows itself lacks, the
# toolkit's plugins and Chinese texts, the icon, and the licence notices of
# all the DLLs. Included after src/, whose programs it follows.
if(NOT TONARA_WINDOWS_DLL_DIRS)
  message(STATUS "Windows package: no DLL folders known; the package will lack its DLLs")
endif()

# scripts/build-windows.sh builds every target before it packs; cpack's own
# check of them all, once for the zip and once for the installer, would only
# cost time. (So build before cmake --install or cpack.)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Plugins: the platform (tonara-cli render draws through it too, for the
# system's fonts), the Windows style, the .ico reader for the window icon file.
set(tonara_plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll)
foreach(plugin ${tonara_plugins})
  get_filename_component(plugin_dir ${plugin} DIRECTORY)
  install(FILES "${TONARA_QT_WINDOWS}/plugins/${plugin}" DESTINATION ${plugin_dir})
endforeach()

# The toolkit's Chinese texts (standard buttons, file dialogs). The Qt for
# Windows archive holds no translations; the catalogue is the same file for
# every platform of one Qt version, so Debian's (qttranslations5-l10n, Qt
# 5.15.8 as the archive) goes beside the program.
set(tonara_qt_catalogue /usr/share/qt5/translations/qtbase_zh_CN.qm)
if(NOT EXISTS ${tonara_qt_catalogue})
  message(FATAL_ERROR "Windows package: no ${tonara_qt_catalogue} (Debian: qttranslations5-l10n)")
endif()
install(FILES ${tonara_qt_catalogue} DESTINATION translations)

install(FILES ${PROJECT_SOURCE_DIR}/resources/velmora.ico ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs)

# The DLL folders seen through lower-case names: the import tables name
# Qt5Core.dll, which the lookup below folds to qt5core.dll, as Windows's own
# file names are taken. A DLL found in two folders is taken from the first.
set(tonara_dll_names ${CMAKE_BINARY_DIR}/dll-names)
file(REMOVE_RECURSE ${tonara_dll_names})
file(MAKE_DIRECTORY ${tonara_dll_names})
foreach(dir ${TONARA_WINDOWS_DLL_DIRS})
  file(GLOB dlls "${dir}/*.dll")
  foreach(dll ${dlls})
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" name)
    if(NOT EXISTS "${tonara_dll_names}/${name}")
      file(CREATE_LINK "${dll}" "${tonara_dll_names}/${name}" SYMBOLIC)
    endif()
  endforeach()
endforeach()

# Every DLL the programs and plugins load that Windows itself does not have,
# followed through the import tables and looked up in the DLL folders; a DLL
# found nowhere is taken to be a system one. Then the licence of each: the
# notices and full texts (packaging/windows/notices.sh, which stops at a DLL
# it does not know), and muParser's and Qwt's from their own archive.
install(CODE "
  set(stage \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")
  set(plugins)
  foreach(plugin ${tonara_plugins})
    list(APPEND plugins \"\${stage}/\${plugin}\")
  endforeach()
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES \"\${stage}/tonara.exe\" \"\${stage}/tonara-cli.exe\" \"\${stage}/tonara-cli-render.exe\"
    MODULES \${plugins}
    DIRECTORIES \"${tonara_dll_names}\"
    RESOLVED_DEPENDENCIES_VAR dlls
    UNRESOLVED_DEPENDENCIES_VAR system_dlls)
  list(SORT dlls)
  foreach(dll \${dlls})
    get_filename_component(dll \"\${dll}\" REALPATH) # under its own name
    file(INSTALL \"\${dll}\" DESTINATION \"\${stage}\")
  endforeach()
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB shipped \"\${stage}/*.dll\" \"\${stage}/*/*.dll\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \${shipped} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND bash \"${PROJECT_SOURCE_DIR}/packaging/windows/notices.sh\" \"\${stage}\"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND sed \"s/\\\\r*\$/\\\\r/\" \"${TONARA_MUPARSER_WINDOWS}/share/doc/muparser/LICENSE\"
                  OUTPUT_FILE \"\${stage}/licenses/muParser-LICENSE.txt\" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND sed \"s/\\\\r*\$/\\\\r/\" \"${TONARA_QWT_WINDOWS}/share/doc/qwt/COPYING\"
                  OUTPUT_FILE \"\${stage}/licenses/Qwt-COPYING.txt\" COMMAND_ERROR_IS_FATAL ANY)
")
