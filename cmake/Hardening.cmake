# What Debian builds its own programs with (dpkg-buildflags' hardening), on every ELF target:
# relocations resolved at start and then made read-only (-z now beside the linker's -z relro), and
# glibc's checked string and memory functions (_FORTIFY_SOURCE). Those need the optimiser: they
# are left out of a build type that does not optimise (Debug), of the code a target built with
# -O0 marks with the property CPUGAUGE_UNOPTIMISED (the tests' own), and of the sanitizers,
# whose checks they would hide. A -D_FORTIFY_SOURCE already in CMAKE_CXX_FLAGS is left alone.
if(NOT WIN32 AND NOT APPLE)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    string(TOUPPER "CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}" build_type_flags)
    if(NOT CPUGAUGE_SANITIZE AND NOT "${CMAKE_CXX_FLAGS} ${${build_type_flags}}" MATCHES
                                     "_FORTIFY_SOURCE")
        set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
        set(unoptimised "$<BOOL:$<TARGET_PROPERTY:CPUGAUGE_UNOPTIMISED>>")
        add_compile_definitions("$<$<AND:${optimised},$<NOT:${unoptimised}>>:_FORTIFY_SOURCE=2>")
    endif()
endif()
