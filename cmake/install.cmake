# Installing kem: the program, its manual page and the README, under any prefix
# (cmake --install <build> --prefix <dir>; DESTDIR is honoured), and the Debian
# package made from the same rules (cpack -G DEB in a Release build). Nothing of
# the tests, the benchmarks or the tools is installed.
include(GNUInstallDirs)

install(TARGETS kem RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page carries the project's version; it is installed compressed,
# as Debian keeps manual pages (man reads both forms).
set(KEM_MANUAL_PAGE ${PROJECT_BINARY_DIR}/docs/kem.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/kem.1.in ${KEM_MANUAL_PAGE} @ONLY)
find_program(KEM_GZIP gzip REQUIRED)
execute_process(COMMAND ${KEM_GZIP} -9 -n -c ${KEM_MANUAL_PAGE} OUTPUT_FILE ${KEM_MANUAL_PAGE}.gz
                RESULT_VARIABLE gzipResult)
if(NOT gzipResult EQUAL 0)
  message(FATAL_ERROR "Compressing the manual page failed: ${gzipResult}")
endif()
install(FILES ${KEM_MANUAL_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README with the pictures it shows.
set(KEM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kem)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${KEM_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/error-box.png ${PROJECT_SOURCE_DIR}/docs/about-box.png
        DESTINATION ${KEM_DOC_DIR}/docs)

# The texts below are read when the build is configured: a change of one
# configures it again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
             ${PROJECT_SOURCE_DIR}/docs/changelog ${PROJECT_SOURCE_DIR}/docs/about.txt)

# The licence, as Debian keeps it: the file "copyright" in the machine-readable
# form, its notice and text taken from LICENSE, so that the licence is written
# once. (MIT is the licence Debian calls "Expat".)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KEM_LICENSE)
if(NOT KEM_LICENSE MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) <years> <holders>\" followed by the licence's text")
endif()
set(KEM_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" KEM_LICENSE_TEXT)
# Each line of the text indented by one space, an empty line as " .".
string(REPLACE "\n\n" "\n.\n" KEM_LICENSE_TEXT "${KEM_LICENSE_TEXT}")
string(REPLACE "\n" "\n " KEM_LICENSE_TEXT "${KEM_LICENSE_TEXT}")
set(KEM_COPYRIGHT_FILE ${PROJECT_BINARY_DIR}/docs/copyright)
file(WRITE ${KEM_COPYRIGHT_FILE}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: kem\n"
  "\n"
  "Files: *\n"
  "Copyright: ${KEM_COPYRIGHT_HOLDERS}\n"
  "License: Expat\n"
  " ${KEM_LICENSE_TEXT}\n")
install(FILES ${KEM_COPYRIGHT_FILE} DESTINATION ${KEM_DOC_DIR})

# The changes of each version (docs/changelog, in Debian's form), compressed
# as Debian keeps it; its newest entry must be this version's.
file(STRINGS ${PROJECT_SOURCE_DIR}/docs/changelog KEM_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT KEM_CHANGELOG_TOP MATCHES "^kem \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "docs/changelog begins with \"${KEM_CHANGELOG_TOP}\": "
                      "its newest entry must be that of version ${PROJECT_VERSION}")
endif()
execute_process(COMMAND ${KEM_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/docs/changelog.gz RESULT_VARIABLE gzipResult)
if(NOT gzipResult EQUAL 0)
  message(FATAL_ERROR "Compressing the changelog failed: ${gzipResult}")
endif()
install(FILES ${PROJECT_BINARY_DIR}/docs/changelog.gz DESTINATION ${KEM_DOC_DIR})

# ---- The Debian package: kem_<version>_amd64.deb ----

# The Maintainer field needs a name and an address; the default's address is a
# placeholder (example.org receives no mail): a release sets its own.
set(KEM_PACKAGE_MAINTAINER "Kem developers <kem@example.org>" CACHE STRING
    "The Debian package's Maintainer field: a name and an address in angle brackets")
if(NOT KEM_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(WARNING "KEM_PACKAGE_MAINTAINER is \"${KEM_PACKAGE_MAINTAINER}\", which Debian takes for no "
                  "maintainer: give a name and an address, as \"Name <name@example.org>\"")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kem)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KEM_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The description: what Kem does, as the Windows zip's README says it too
# (docs/about.txt), and what it is on Linux.
file(READ ${PROJECT_SOURCE_DIR}/docs/about.txt KEM_ABOUT)
string(STRIP "${KEM_ABOUT}" KEM_ABOUT)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "orders the line groups of temp.txt into jwc_temp.txt
${KEM_ABOUT}
It is a one-shot batch filter with a small Qt window around it, and runs
the same way with or without a display.")
# Depends: worked out from the libraries the program is linked with (Qt 6
# Widgets among them), by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font the dialogs are sized for (their font is taken from IPA P Gothic),
# and Qt's translations of its own dialogs (Open, Save As) for the user's
# language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")
include(CPack)
