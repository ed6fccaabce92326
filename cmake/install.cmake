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
install(TARGETS kem-qt LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/kem COMPONENT qt)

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

# ---- The Debian packages: kem_<version>_amd64.deb and kem-qt_<version>_amd64.deb ----

set(KEM_PACKAGE_MAINTAINER "Kem developers" CACHE STRING
    "The Debian package's Maintainer field: a name and an address in angle brackets")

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
set(CPACK_DEBIAN_KEM_DESCRIPTION "orders the line groups of temp.txt into jwc_temp.txt
Started in a directory, kem reads temp.txt, gathers its body lines into groups
that share one set of attribute lines, orders the groups by a numeric key,
writes jwc_temp.txt beside it and ends by itself. It is a one-shot batch
filter with a small window around it, and runs the same way with or without
a display; without one it loads no window system at all. Its windows and
message boxes on a display come with the package kem-qt.")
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
