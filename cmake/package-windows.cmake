# The Windows program's package, made by `cpack -G ZIP` in the cross build:
# kem-<version>-win64.zip, holding a folder of that name with kem.exe, the
# user's README.txt, the licence (LICENSE.txt) and the sample folder
# examples. kem.exe is linked with its runtime and needs only the system's
# DLLs, so unzipping is all the installing there is. (The Linux build's
# installation and Debian package are cmake/install.cmake.)
set(KEM_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/docs/about.txt ${PROJECT_SOURCE_DIR}/LICENSE)

# Writes the text as a text file of Windows: lines ended by CR LF, and
# with UTF8 a byte-order mark first, by which Notepad on any Windows,
# whatever its code page, reads the file as UTF-8.
function(kem_write_windows_text file text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(mark "")
  if("UTF8" IN_LIST ARGN)
    string(ASCII 239 187 191 mark)
  endif()
  file(WRITE "${file}.new" "${mark}${text}")
  file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
  file(REMOVE "${file}.new")
endfunction()

# The user's README: what Kem does (docs/about.txt, which the Debian
# package's description says as well), then how a user of kem.exe runs it
# (docs/README-windows.txt.in).
file(READ ${PROJECT_SOURCE_DIR}/docs/about.txt KEM_ABOUT)
string(STRIP "${KEM_ABOUT}" KEM_ABOUT)
string(LENGTH "Kem ${PROJECT_VERSION} for Windows" titleLength)
string(REPEAT "=" ${titleLength} KEM_TITLE_RULE)
configure_file(${PROJECT_SOURCE_DIR}/docs/README-windows.txt.in ${KEM_PACKAGE_DIR}/README.in.txt @ONLY)
file(READ ${KEM_PACKAGE_DIR}/README.in.txt readme)
kem_write_windows_text(${KEM_PACKAGE_DIR}/README.txt "${readme}" UTF8)
# The licence, ASCII as it is.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
kem_write_windows_text(${KEM_PACKAGE_DIR}/LICENSE.txt "${licence}")

install(TARGETS kem RUNTIME DESTINATION .)
install(FILES ${KEM_PACKAGE_DIR}/README.txt ${KEM_PACKAGE_DIR}/LICENSE.txt DESTINATION .)
# The sample folder, so that a first run has something to convert.
install(FILES ${PROJECT_SOURCE_DIR}/examples/temp.txt DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kem)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME kem-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
