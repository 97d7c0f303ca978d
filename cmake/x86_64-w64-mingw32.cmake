# 64-bit Windows build with Debian's mingw-w64 (posix threads), run under Wine where available.
#   cmake --preset win64
set(CPUGAUGE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CPUGAUGE_WINE_PROGRAM wine)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
