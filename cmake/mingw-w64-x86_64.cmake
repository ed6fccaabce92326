# Cross-builds Kem for 64-bit Windows with Debian's mingw-w64 tool chain
# (g++-mingw-w64-x86-64-posix): the posix thread model, which has
# std::thread, and resources compiled by windres. Test programs run under Wine
# through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KEM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KEM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KEM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KEM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KEM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime is linked in, so that kem.exe needs only the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and gtest_discover_tests start the test programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
