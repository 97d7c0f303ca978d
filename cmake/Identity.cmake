# The settings that name who makes the program and where it lives default to example values that
# name no one. A build meant to be shipped says so at configure time:
#   cpugauge_warn_example_identity(VARIABLE...)
# warns, in a Release build, for each variable whose value is an example one.
function(cpugauge_warn_example_identity)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
    if(NOT build_type STREQUAL "RELEASE")
        return()
    endif()
    set(examples "")
    foreach(variable IN LISTS ARGN)
        # The domains reserved for examples (RFC 2606), and the id made of one of them.
        if("${${variable}}" MATCHES "example\\.(org|com|net)|^org\\.example\\.")
            list(APPEND examples "  ${variable}=${${variable}}")
        endif()
    endforeach()
    if(examples)
        list(JOIN examples "\n" shown)
        message(WARNING "This Release build names no one: these settings keep their example "
            "values.\n${shown}\nSet them when configuring (see docs/install.md), for example "
            "-DCPUGAUGE_CONTACT_ADDRESS=you@your.domain.")
    endif()
endfunction()
