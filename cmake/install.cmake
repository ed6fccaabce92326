# Installing kem: the program, its manual page and the README, and the window
# system for a display (the Qt module), under any prefix (cmake --install
# <build> --prefix <dir>; DESTDIR is honoured), and the Debian packages made
# from the same rules (cpack -G DEB in a Release build). Nothing of the tests,
# the benchmarks or the tools is installed.
include(GNUInstallDirs)

# Every file belongs to the program's package, kem, unless it says otherwise.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME kem)

install(TARGETS kem RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The Qt module, where the program looks for it (KEM_QT_MODULE_DIR from the
# program's folder): the package kem-qt's.
install(TARGETS kem-qt LIBRARY DESTINATION ${KEM_QT_MODULE_INSTALL_DIR} COMPONENT qt)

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

# The README, and the reference it links with the pictures the reference shows.
set(KEM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kem)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${KEM_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/reference.md ${PROJECT_SOURCE_DIR}/docs/error-box.png
        ${PROJECT_SOURCE_DIR}/docs/about-box.png DESTINATION ${KEM_DOC_DIR}/docs)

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
# kem-qt carries them as well, as every Debian package does for itself.
install(FILES ${KEM_COPYRIGHT_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kem-qt COMPONENT qt)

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
install(FILES ${PROJECT_BINARY_DIR}/docs/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kem-qt COMPONENT qt)

# ---- The Debian packages: kem_<version>_amd64.deb and kem-qt_<version>_amd64.deb ----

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
# Depends: worked out for each package from the libraries of what it holds,
# by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Two packages from one build: kem, the program, which runs without a display
# and needs nothing of Qt or X; kem-qt, the window system for a display, which
# kem recommends, so that a desktop gets the windows and a server installed
# with --no-install-recommends none of Qt.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL kem qt)
set(CPACK_DEBIAN_KEM_PACKAGE_NAME kem)
# The description: what Kem does, as the Windows zip's README says it too
# (docs/about.txt), and what it is on Linux.
file(READ ${PROJECT_SOURCE_DIR}/docs/about.txt KEM_ABOUT)
string(STRIP "${KEM_ABOUT}" KEM_ABOUT)
set(CPACK_DEBIAN_KEM_DESCRIPTION "orders the line groups of temp.txt into jwc_temp.txt
${KEM_ABOUT}
It is a one-shot batch filter with a small window around it, and runs the
same way with or without a display; without one it loads no window system
at all. Its windows and message boxes on a display come with the package
kem-qt.")
set(CPACK_DEBIAN_KEM_PACKAGE_RECOMMENDS "kem-qt (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_QT_PACKAGE_NAME kem-qt)
set(CPACK_DEBIAN_QT_DESCRIPTION "windows for kem on a display (Qt 6)
The window system kem loads when it runs with a display (X or Wayland): its
main window, menus, message boxes, About box and file dialogs, on Qt 6
Widgets. Without it kem runs as it does without a display: its messages go
to standard error.")
# The program it belongs to, of its own build, and the platforms Qt shows its
# windows on (loaded by Qt as it starts, so no library names them).
set(CPACK_DEBIAN_QT_PACKAGE_DEPENDS "kem (= ${PROJECT_VERSION}), qt6-qpa-plugins")
# The font the dialogs are sized for (their font is taken from IPA P Gothic),
# and Qt's translations of its own dialogs (Open, Save As) for the user's
# language.
set(CPACK_DEBIAN_QT_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")
include(CPack)
