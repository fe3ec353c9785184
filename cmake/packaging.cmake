# The Debian package, made from the build tree by:  cpack -G DEB
# (the Windows packages are at the end)
# Its library dependencies are read from the binaries (dpkg-shlibdeps, part of
# dpkg-dev); the font for the Chinese texts is only recommended, since the
# window works, with empty boxes for those texts, without it.
set(CPACK_PACKAGE_NAME tonara)
set(CPACK_PACKAGE_VENDOR "The Tonara developers")
set(CPACK_PACKAGE_CONTACT "The Tonara developers <tonara@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compose harmonic waveforms for the HV903 function generator")
# Wrapped by hand: the control file keeps each line as it is here.
set(CPACK_PACKAGE_DESCRIPTION "\
Tonara composes the waveform that the HV903 arbitrary-waveform function
generator plays: a fundamental plus harmonics with order, amplitude proportion
and phase, shown as a time-domain curve and a spectrum, and saved with the
output frequency, amplitude and DC offset as the .wvt file the device loads.
It also opens .wvt and CSV files. Its texts are in English and Chinese.

The package also holds tonara-cli, which makes, converts, inspects and draws
the same waveforms from scripts.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The faces the window maps its layout font to, and a Chinese fallback.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-arphic-uming, fonts-wqy-zenhei")
# The Python module, when it is built, goes into the package too: it is small
# and made from the same libraries. It serves the distribution's python3 (the
# version it was built for, which the package therefore depends on), from the
# distribution's own module directory, and needs numpy for everything but
# being imported.
if(TONARA_PYTHON_MODULE_DIR)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)$" tonara_python_here "${TONARA_PYTHON_VERSION}")
  math(EXPR tonara_python_next "${CMAKE_MATCH_2} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${tonara_python_here}~), python3 (<< ${CMAKE_MATCH_1}.${tonara_python_next})")
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", python3-numpy")
  string(APPEND CPACK_PACKAGE_DESCRIPTION "

The Python module tonara gives the same synthesis, files, pictures and
figures to scripts and notebooks, on numpy arrays.")
  set(tonara_debian_python_dir lib/python3/dist-packages)
  if(NOT TONARA_PYTHON_MODULE_DIR STREQUAL tonara_debian_python_dir)
    # A build for another prefix (/usr/local) installs the module into that
    # prefix's versioned directory, which the package's /usr does not search.
    configure_file(${CMAKE_CURRENT_LIST_DIR}/python-package-dir.cmake.in
                   ${CMAKE_BINARY_DIR}/python-package-dir.cmake @ONLY)
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/python-package-dir.cmake)
  endif()
endif()
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# On Windows: the portable zip and the per-user installer, both of the
# installed folder (cmake/windows-package.cmake), named tonara-VERSION-win64.zip
# and tonara-VERSION-win64-setup.exe. The installer is our own script, not
# CPack's stock one.
if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
  set(CPACK_TONARA_NSI ${PROJECT_SOURCE_DIR}/packaging/windows/tonara.nsi)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/cpack-options.cmake)
endif()
include(CPack)
