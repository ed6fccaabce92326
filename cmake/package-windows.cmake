# The Windows program's package, made by `cpack -G ZIP` in the cross build:
# kem-<version>-win64.zip, holding a folder of that name with kem.exe and the
# README. kem.exe is linked with its runtime and needs only the system's
# DLLs, so unzipping is all the installing there is. (The Linux build's
# installation and Debian package are cmake/install.cmake.)
install(TARGETS kem RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kem)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME kem-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
