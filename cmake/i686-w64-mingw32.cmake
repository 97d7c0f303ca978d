# 32-bit Windows build with Debian's mingw-w64 (posix threads). Built only: a kernel without
# 32-bit support cannot run it, not even under Wine.
#   cmake --preset win32
set(CPUGAUGE_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
