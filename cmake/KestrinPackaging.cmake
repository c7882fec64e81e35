# What a distribution installs besides the programs and the spectra module
# (packaging/, the help document and the examples), the programs' man
# pages, and the Debian package CPack makes of the whole installation
# (bash scripts/package.sh).

set(CPACK_PACKAGE_NAME kestrin)
# The reverse-DNS id that names the desktop entry, the metainfo and the
# icons, the same as DesktopId in core/Version.h.in.
set(desktop_id io.github.kestrin.Kestrin)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${packaging}/${desktop_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/${desktop_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${packaging}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${packaging}/copyright DESTINATION ${doc_dir})

# The help document the window opens, with the picture it shows, at its
# place relative to the programs in the build folder too, so that a program
# of the build finds it from its own folder as an installed one does; and
# beside it the examples for users to copy.
foreach(document kestrin-help.html spectrum-window.png)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${document}
                 ${PROJECT_BINARY_DIR}/${KESTRIN_HELP_DIR}/${document} COPYONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/${document} DESTINATION ${KESTRIN_HELP_DIR})
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${KESTRIN_HELP_DIR}/examples)

# Man pages made from the programs' own --help and --version, with what
# those do not say (files, exit status, examples) from docs/man/, so a page
# never drifts from its program. kestrin answers both without a display.
find_program(KESTRIN_HELP2MAN help2man REQUIRED)
find_program(KESTRIN_GZIP gzip REQUIRED)
set(man_dir ${PROJECT_BINARY_DIR}/man)
set(man_pages)
foreach(program kestrin kestrin-report)
  set(page ${man_dir}/${program}.1)
  set(include ${PROJECT_SOURCE_DIR}/docs/man/${program}.h2m)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
    COMMAND ${KESTRIN_HELP2MAN} --no-info --section=1 --include=${include} --output=${page}
            $<TARGET_FILE:${program}>
    # Debian's form: the best compression, and no name or time stamp inside.
    COMMAND ${KESTRIN_GZIP} -9nf ${page}
    DEPENDS ${program} ${include}
    COMMENT "Writing the man page of ${program}"
    VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()
add_custom_target(kestrin_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's history, in Debian's changelog format; its newest entry is
# the version being built.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging}/changelog)
file(STRINGS ${packaging}/changelog newest_entry LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern ${PROJECT_VERSION})
if(NOT newest_entry MATCHES "^${CPACK_PACKAGE_NAME} \\(${version_pattern}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry (\"${newest_entry}\") is not "
                      "version ${PROJECT_VERSION}; add an entry for it")
endif()
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_command(
  OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/changelog ${changelog}
  COMMAND ${KESTRIN_GZIP} -9nf ${changelog}
  DEPENDS ${packaging}/changelog
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(kestrin_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${doc_dir})

# The Debian package: kestrin_<version>_<architecture>.deb, the version
# from project(), the architecture from dpkg and Depends from dpkg-shlibdeps.
set(KESTRIN_PACKAGE_MAINTAINER "The Kestrin developers <kestrin@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestrin developers")
set(CPACK_PACKAGE_CONTACT ${KESTRIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ion composition finder for mass spectrometry")
# The lines of the long description as a package manager shows them.
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrin finds which combinations of chemical groups make up an ion seen in
a mass spectrum. Describe the ion by up to eight groups, each with a name, a
mass and the largest and smallest count to try, and give its charge and a
target m/z range: Kestrin lists every combination of counts whose summed mass
over the charge lies in the range, sorted by that ratio, in a text report.

This package holds the window program, kestrin, and the command
kestrin-report, which makes the same report from a terminal, searches a
whole peak list within a tolerance in ppm or Da and writes the hits as CSV.
Example forms for glycans and peptides and a table of common residue masses
are in /usr/share/kestrin/examples.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window opens its help document and reports with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
