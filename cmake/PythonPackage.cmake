# The Python module as a package of its own, python3-curves, made by the same cpack run as
# curves: one .deb per component (curves' files are the unnamed component, the module's are
# `python`). Included by Packaging.cmake where the module is built.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified python)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME curves)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-curves)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# Each package's description with its own synopsis as the first line: with the summary left at
# its default, CPack puts no other synopsis above them.
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Python module of curves: a sampled curve against a reference, in-process\n\
Runs the curves program in-process from Python: the same result files, byte\n\
for byte, as the curves executable writes, from bytes, paths or numpy\n\
arrays, with the results also as numpy arrays.")
# The interpreter's version range: the module is built for that one python3.
string(REPLACE "." ";" curves_python_parts "${CURVES_PYTHON_VERSION}")
list(GET curves_python_parts 1 curves_python_minor)
math(EXPR curves_python_next "${curves_python_minor} + 1")
list(GET curves_python_parts 0 curves_python_major)
set(curves_python_depends "python3 (>= ${CURVES_PYTHON_VERSION}), \
python3 (<< ${curves_python_major}.${curves_python_next}), python3-numpy")
if(CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${curves_python_depends}")
else()
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${curves_python_depends}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()

set(curves_python_doc ${CMAKE_INSTALL_DATADIR}/doc/python3-curves)
install(FILES LICENSE DESTINATION ${curves_python_doc} RENAME copyright COMPONENT python)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz
        DESTINATION ${curves_python_doc} COMPONENT python)
install(FILES cmake/lintian-overrides-python DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME python3-curves COMPONENT python)
