# Every build option of the tree, in one place. The top CMakeLists.txt includes it, and so does the fuzz
# project (fuzz/CMakeLists.txt), which sets its own choices first: a variable set before this file is
# kept, as option() and the checks below leave it.
#
#   ZANBREL_TESTS     build the tests (ON)
#   ZANBREL_X11_TESTS with the tests, the suites that run the FLTK window on X servers of their own
#                     (Xvfb), which also list their tests on one as they are built (ON; the Debian
#                     package's build, without Xvfb, turns it off)
#   ZANBREL_TSHARK_TESTS  with the tests, the ones that read zanbrel-monitor's capture with tshark and
#                     the dissector (ON; the Debian package's build, without tshark, turns it off)
#   ZANBREL_BENCH     build the benchmarks, run by bench/run, never by the tests (ON)
#   ZANBREL_SANITIZE  build with AddressSanitizer and UndefinedBehaviorSanitizer (OFF; scripts/sanitize)
#   ZANBREL_WINDOW    build the form backend and the two programs (ON; the fuzz build leaves them out)
#   ZANBREL_SERIAL    the kinds of port: posix (termios and the network port, the default off Windows),
#                     win32 (the system's own and the network port, the default on Windows), or the path
#                     of a source file that lists other kinds in place of platform/comm/posix/port_kinds.cpp
#                     and gives Sleep (fuzz/fuzz_serial.cpp)
#   ZANBREL_INSTALL_DEBIAN_DOCS  install debian/copyright and the changelog into share/doc/zanbrel (ON;
#                     a Debian package build installs them itself and turns it off)
#
# Not an option: ZANBREL_PLATFORM, posix or win32, the folder each platform service is picked from.
option(ZANBREL_TESTS "Build the tests" ON)
option(ZANBREL_X11_TESTS "Build the suites that run the FLTK window on X servers of their own (Xvfb)" ON)
option(ZANBREL_TSHARK_TESTS "Build the tests that read the monitor's capture with tshark" ON)
option(ZANBREL_BENCH "Build the benchmarks (run by bench/run, never by the tests)" ON)
option(ZANBREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZANBREL_WINDOW "Build the form backend and the two programs" ON)
option(ZANBREL_INSTALL_DEBIAN_DOCS "Install debian/copyright and the changelog into share/doc/zanbrel" ON)

if(NOT DEFINED ZANBREL_PLATFORM)
  if(WIN32)
    set(ZANBREL_PLATFORM win32)
  else()
    set(ZANBREL_PLATFORM posix)
  endif()
endif()
if(NOT DEFINED ZANBREL_SERIAL)
  set(ZANBREL_SERIAL ${ZANBREL_PLATFORM} CACHE STRING "Serial operations: posix, win32, or a source file")
endif()
