# The warnings and the strict Qt defines, set on each target of ours: code built from elsewhere
# keeps its own warnings, and our -Werror never stops its build.

# Our warnings on the given targets: cpugauge_target_warnings(TARGET...). Called on each target
# where it is made. They go before the target's own options, so that a target's -Wno-... wins:
# Clang reads warning options in order, and a -Wall after -Wno-X turns X back on. A library
# linked for its warnings would put them after instead.
set(CPUGAUGE_WARNINGS -Wall -Wextra)
if(CPUGAUGE_WERROR)
    list(APPEND CPUGAUGE_WARNINGS -Werror)
endif()
if(CPUGAUGE_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 warns falsely about std::regex and std::function internals under the sanitizers.
    list(APPEND CPUGAUGE_WARNINGS -Wno-maybe-uninitialized)
endif()
function(cpugauge_target_warnings)
    foreach(target IN LISTS ARGN)
        target_compile_options(${target} BEFORE PRIVATE ${CPUGAUGE_WARNINGS})
    endforeach()
endfunction()

# Strict Qt for the targets that use it: no implicit conversions between text, bytes and URLs, no
# bare keywords, nothing Qt has deprecated (Qt 6.4 reads the _BEFORE spelling, later versions
# _UP_TO).
add_library(cpugauge_qt_strict INTERFACE)
target_compile_definitions(cpugauge_qt_strict INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
    QT_NO_CAST_FROM_BYTEARRAY QT_NO_KEYWORDS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_UP_TO=0x060400 QT_DISABLE_DEPRECATED_BEFORE=0x060400)
add_library(cpugauge::qt_strict ALIAS cpugauge_qt_strict)
