# Cross-building zanbrel.exe for 64-bit Windows with Debian's mingw-w64 (the posix-threads compilers,
# which give std::thread and std::mutex).
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The programs are linked fully static: they import only DLLs that every Windows has (kernel32, user32,
# gdi32, msvcrt, ...), so zanbrel.exe runs from any folder without anything beside it. CTest runs the
# cross-built test programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZANBREL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZANBREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZANBREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZANBREL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZANBREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine; the caller sets WINEPREFIX and starts the server (scripts/test-windows).
find_program(ZANBREL_WINE wine)
if(ZANBREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZANBREL_WINE})
endif()
