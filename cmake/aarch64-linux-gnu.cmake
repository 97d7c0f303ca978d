# 64-bit ARM (aarch64) build on an x86-64 Debian host; its programs run under QEMU's user-mode
# emulator with the cross sysroot's C library.
#   cmake --preset arm64
# The compiler is clang, targeting aarch64 with Debian's cross libraries (libstdc++-12-dev-arm64-cross)
# and linker (binutils-aarch64-linux-gnu): Debian's g++-aarch64-linux-gnu cannot be installed beside
# g++-multilib, which the 32-bit build needs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT DEFINED CACHE{CPUGAUGE_AARCH64_EMULATOR})
    find_program(emulator_path qemu-aarch64)
    set(emulator "")
    if(emulator_path)
        set(emulator "${emulator_path};-L;/usr/aarch64-linux-gnu")
    endif()
    unset(emulator_path CACHE)
    set(CPUGAUGE_AARCH64_EMULATOR "${emulator}" CACHE STRING
        "Runs aarch64 programs here (empty: run them directly)")
endif()
if(CPUGAUGE_AARCH64_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CPUGAUGE_AARCH64_EMULATOR}")
endif()
