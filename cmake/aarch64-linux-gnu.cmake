# 64-bit ARM (aarch64) build on an x86-64 Debian host, against Debian's arm64 packages unpacked
# into a sysroot; its programs run under QEMU's user-mode emulator with that sysroot as their
# library prefix.
#   scripts/arm64-sysroot.sh && cmake --preset arm64
# The compiler is clang, targeting aarch64 with the sysroot's C and C++ libraries, Qt and SQLite,
# and the linker binutils-aarch64-linux-gnu's: Debian's g++-aarch64-linux-gnu cannot be installed
# beside g++-multilib, which the 32-bit build needs. Qt's build tools (moc, uic, rcc) are this
# machine's, of the sysroot's Qt version (scripts/arm64-sysroot.sh takes this machine's versions).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Links only the libraries a program calls, as Debian's gcc does by default: Qt's CMake files name
# OpenGL's too, which the package would otherwise depend on.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-Wl,--as-needed")
endforeach()

if(NOT DEFINED CACHE{CPUGAUGE_AARCH64_SYSROOT})
    get_filename_component(sysroot "${CMAKE_CURRENT_LIST_DIR}/../build-arm64-sysroot/root" ABSOLUTE)
    set(CPUGAUGE_AARCH64_SYSROOT "${sysroot}" CACHE PATH
        "Debian's arm64 packages unpacked (scripts/arm64-sysroot.sh makes it)")
endif()
if(NOT EXISTS "${CPUGAUGE_AARCH64_SYSROOT}/usr/lib/aarch64-linux-gnu/libc.so")
    message(FATAL_ERROR "No arm64 sysroot in ${CPUGAUGE_AARCH64_SYSROOT}: run scripts/arm64-sysroot.sh")
endif()
set(CMAKE_SYSROOT "${CPUGAUGE_AARCH64_SYSROOT}")
# ccache hands the compiler a sysroot below its base folder relative to the current folder, and
# CMake 3.25 resolves the compiler's own include folders it then prints from the wrong one: the
# sysroot's /usr/include would not count as the compiler's, and a target naming it with -isystem
# breaks libstdc++'s #include_next. The configure's compiles keep whole paths; the build's are
# cached as ever.
set(ENV{CCACHE_BASEDIR} "")
set(CMAKE_FIND_ROOT_PATH "${CMAKE_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The package the build makes is for arm64, its dependencies read from the sysroot's dpkg records
# (packaging/CMakeLists.txt).
set(CPUGAUGE_DEB_ARCHITECTURE arm64)
get_filename_component(CPUGAUGE_DEB_ADMINDIR "${CMAKE_SYSROOT}/../dpkg" ABSOLUTE)

# pkg-config reads the sysroot's .pc files and prefixes what they name with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
# moc, uic and rcc run here: this machine's Qt, whose CMake files Debian keeps by architecture.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# CPack strips the packaged programs with the target's binutils.
find_program(CMAKE_STRIP aarch64-linux-gnu-strip)
find_program(CMAKE_OBJCOPY aarch64-linux-gnu-objcopy)

# The emulator loads the programs' libraries from the sysroot, and whatever else they open by name
# that the sysroot has. It does not look there for what Qt only asks the size and kind of (statx),
# its plug-ins' folder: the programs are told that one in the sysroot.
if(NOT DEFINED CACHE{CPUGAUGE_AARCH64_EMULATOR})
    find_program(emulator_path qemu-aarch64)
    set(emulator "")
    if(emulator_path)
        set(emulator "${emulator_path};-L;${CMAKE_SYSROOT};-E"
            "QT_PLUGIN_PATH=${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/qt6/plugins")
    endif()
    unset(emulator_path CACHE)
    set(CPUGAUGE_AARCH64_EMULATOR "${emulator}" CACHE STRING
        "Runs aarch64 programs here (empty: run them directly)")
endif()
if(CPUGAUGE_AARCH64_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CPUGAUGE_AARCH64_EMULATOR}")
endif()
