# 32-bit Windows build with Debian's mingw-w64 (posix threads). Built only: a kernel without
# 32-bit support cannot run it, not even under Wine.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake -DCPUGAUGE_BUILD_UI=OFF
set(CPUGAUGE_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
