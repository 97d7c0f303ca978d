# The warnings and the strict Qt defines, set on each target of ours rather than on the folders.

# Prepends the warnings to the compile options of every target that compiles in dir and the
# folders below it, so that a target's own -Wno-... still wins: cpugauge_warn_targets(DIR).
set(CPUGAUGE_WARNINGS -Wall -Wextra)
if(CPUGAUGE_WERROR)
    list(APPEND CPUGAUGE_WARNINGS -Werror)
endif()
if(CPUGAUGE_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 warns falsely about std::regex and std::function internals under the sanitizers.
    list(APPEND CPUGAUGE_WARNINGS -Wno-maybe-uninitialized)
endif()
function(cpugauge_warn_targets dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|(STATIC|SHARED|MODULE|OBJECT)_LIBRARY)$")
            get_target_property(options ${target} COMPILE_OPTIONS)
            if(NOT options)
                set(options "")
            endif()
            set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${CPUGAUGE_WARNINGS} ${options})
        endif()
    endforeach()
    get_property(folders DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        cpugauge_warn_targets("${folder}")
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
