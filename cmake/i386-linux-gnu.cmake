# 32-bit x86 (i386) build on an x86-64 Debian host with g++-multilib: the same compiler with -m32.
#   cmake --preset m32
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
foreach(kind C CXX EXE_LINKER SHARED_LINKER MODULE_LINKER)
    set(CMAKE_${kind}_FLAGS_INIT -m32)
endforeach()
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# Some kernels are built or booted without 32-bit support; there the tests run under the
# user-mode emulator instead. The i386 dynamic loader is itself an executable, so it tells which.
if(NOT DEFINED CACHE{CPUGAUGE_I386_EMULATOR})
    set(emulator "")
    execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
        find_program(emulator_path qemu-i386)
        if(emulator_path)
            set(emulator "${emulator_path}")
        endif()
        unset(emulator_path CACHE)
    endif()
    set(CPUGAUGE_I386_EMULATOR "${emulator}" CACHE STRING
        "Runs i386 programs where the kernel cannot (empty: run them directly)")
endif()
if(CPUGAUGE_I386_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CPUGAUGE_I386_EMULATOR}")
endif()
