# Install rules and packages: `cmake --install <build>` and, in a build tree, `cpack`.
#   Linux:   a .deb of the target's architecture with the executables, their manual pages,
#            the README, the licence and curves-replay's Slurm job script.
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

# The manual pages carry the project's version and the date of its CHANGELOG entry.
file(STRINGS CHANGELOG.md curves_release LIMIT_COUNT 1 REGEX "^## [0-9]")
if(NOT curves_release MATCHES "^## ${PROJECT_VERSION} \\(([0-9-]+)\\)$")
  message(FATAL_ERROR "CHANGELOG.md's first entry (${curves_release}) is not that of version "
                      "${PROJECT_VERSION}, as `## ${PROJECT_VERSION} (YYYY-MM-DD)`")
endif()
set(CURVES_RELEASE_DATE ${CMAKE_MATCH_1})
set(curves_pages curves.1 curves-check.1 curves-replay.1)
set(curves_doc_dir ${PROJECT_BINARY_DIR}/doc)
foreach(page ${curves_pages})
  configure_file(doc/${page} ${curves_doc_dir}/${page} @ONLY)
endforeach()

if(WIN32)
  # Everything at the top of the archive: unpack and run from a console. The texts get CR LF
  # line ends and names that Windows opens with an editor.
  install(TARGETS ${CURVES_INSTALL_PROGRAMS} RUNTIME DESTINATION .)
  # Read and written as they are: configure_file would expand ${...} in them.
  foreach(text README.md CHANGELOG.md LICENSE)
    file(READ ${text} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${curves_doc_dir}/${text} "${content}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${text})
  endforeach()
  install(FILES ${curves_doc_dir}/README.md ${curves_doc_dir}/CHANGELOG.md DESTINATION .)
  install(FILES ${curves_doc_dir}/LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  # Debian's layout: compressed manual pages and changelog (gzip -n: no name or time stamp, so
  # the same sources give the same package), the licence as copyright, and the override that
  # says why the binaries keep their debug information.
  set(CURVES_MAINTAINER "The curves developers <maintainers@curves.invalid>" CACHE STRING
      "The Maintainer field of the .deb")
  find_program(CURVES_GZIP gzip REQUIRED)
  set(curves_compressed "")
  foreach(page ${curves_pages})
    add_custom_command(OUTPUT ${curves_doc_dir}/${page}.gz
      COMMAND ${CURVES_GZIP} -9nc ${curves_doc_dir}/${page} > ${curves_doc_dir}/${page}.gz
      DEPENDS ${curves_doc_dir}/${page} VERBATIM)
    list(APPEND curves_compressed ${curves_doc_dir}/${page}.gz)
  endforeach()
  add_custom_command(OUTPUT ${curves_doc_dir}/changelog.gz
    COMMAND ${CURVES_GZIP} -9nc ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${curves_doc_dir}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md VERBATIM)
  # The package's own changelog, in Debian's form, points at the project's.
  execute_process(COMMAND date -u -R -d "${CURVES_RELEASE_DATE} 12:00"
                  OUTPUT_VARIABLE curves_release_rfc2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(WRITE ${curves_doc_dir}/changelog.Debian
       "curves (${PROJECT_VERSION}-1) unstable; urgency=medium\n\n"
       "  * Release ${PROJECT_VERSION}; changelog.gz beside this file lists its changes.\n\n"
       " -- ${CURVES_MAINTAINER}  ${curves_release_rfc2822}\n")
  add_custom_command(OUTPUT ${curves_doc_dir}/changelog.Debian.gz
    COMMAND ${CURVES_GZIP} -9nc ${curves_doc_dir}/changelog.Debian
            > ${curves_doc_dir}/changelog.Debian.gz
    DEPENDS ${curves_doc_dir}/changelog.Debian VERBATIM)
  add_custom_target(curves_docs ALL
    DEPENDS ${curves_compressed} ${curves_doc_dir}/changelog.gz
            ${curves_doc_dir}/changelog.Debian.gz)
  install(TARGETS ${CURVES_INSTALL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${curves_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${curves_doc_dir}/changelog.gz ${curves_doc_dir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Debian looks for the licence under this name.
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  # The job script that replays an archive's shards as a Slurm job array and merges them.
  if(TARGET curves-replay)
    install(PROGRAMS share/curves-replay.sbatch DESTINATION ${CMAKE_INSTALL_DATADIR}/curves)
  endif()
  install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME curves)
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
  # Packaged by the project itself: Debian revision 1 of the project's version.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CURVES_MAINTAINER}")
  # The long description, wrapped; CPack puts the summary above it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Reads a sample set and a reference grid from NORV/ under the working\n\
directory and writes the statistics, two difference tables and the grid\n\
indices and levels there. Every digit of the results is fixed.")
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

# The Python module's own package, python3-curves, beside curves, where the module is built.
if(TARGET curves_python)
  include(cmake/PythonPackage.cmake)
endif()

include(CPack)
