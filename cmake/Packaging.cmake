# Install rules and packages: `cmake --install <build>` and, in a build tree, `cpack`.
#   Linux:   a .deb of the target's architecture with the executables, their manual pages,
#            the README and the licence.
#   Windows: a .zip with curves.exe, curves-check.exe, curves-replay.exe, the README and the
#            licence.
include(GNUInstallDirs)

set(CURVES_INSTALL_PROGRAMS curves)
if(TARGET curves-check)
  list(APPEND CURVES_INSTALL_PROGRAMS curves-check)
endif()
if(TARGET curves-replay)
  list(APPEND CURVES_INSTALL_PROGRAMS curves-replay)
endif()

if(WIN32)
  # Everything at the top of the archive: unpack and run from a console.
  install(TARGETS ${CURVES_INSTALL_PROGRAMS} RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
else()
  install(TARGETS ${CURVES_INSTALL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/curves.1 doc/curves-check.1 doc/curves-replay.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Debian looks for the licence under this name.
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
endif()

set(CPACK_PACKAGE_NAME curves)
set(CPACK_PACKAGE_VENDOR "The curves developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Compares a sampled curve with a reference curve, digit for digit")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME curves-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The curves developers <curves@example.org>")
  # The long description; CPack puts the summary above it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Reads a sample set and a reference grid from NORV/ under \
the working directory and writes the statistics, two difference tables and the grid indices and \
levels there. Every digit of the results is fixed.")
  # The architecture of the target, not of the machine that builds: a cross build of another
  # processor packages for that processor.
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
  if(processor MATCHES "^(x86_64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  elseif(processor MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(processor MATCHES "^i[3-6]86$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  else()
    message(WARNING "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}; "
                    "the package takes the building machine's")
  endif()
  # The shared libraries' versions are worked out from the executable where Debian's tool can
  # read it (a native build); a cross build states them.
  find_program(CURVES_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(CURVES_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
endif()

include(CPack)
