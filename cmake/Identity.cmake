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
            "-DCPUGAUGE_CONTACT=you@your.domain.")
    endif()
endfunction()

# The contact address, CPUGAUGE_CONTACT, with its default:
#   cpugauge_contact_setting(DEFAULT)
# Its old name, CPUGAUGE_CONTACT_ADDRESS, which a packager's configure line may still give, sets
# it too, with a message that names the new one. The two naming different addresses is an error,
# unless the new one holds its default or what the old one gave it on an earlier configure.
function(cpugauge_contact_setting default)
    set(doc "E-mail address the window's contact link shows and opens, and the package's contact")
    # A build folder configured before the rename holds the old name at its default: no one gave
    # it, so it goes without a word.
    if(DEFINED CACHE{CPUGAUGE_CONTACT_ADDRESS} AND CPUGAUGE_CONTACT_ADDRESS STREQUAL default)
        unset(CPUGAUGE_CONTACT_ADDRESS CACHE)
    endif()
    if(DEFINED CACHE{CPUGAUGE_CONTACT_ADDRESS})
        set(old "${CPUGAUGE_CONTACT_ADDRESS}")
        if(DEFINED CACHE{CPUGAUGE_CONTACT} AND NOT CPUGAUGE_CONTACT STREQUAL old
           AND NOT CPUGAUGE_CONTACT STREQUAL default
           AND NOT CPUGAUGE_CONTACT STREQUAL "${CPUGAUGE_CONTACT_TAKEN}")
            message(FATAL_ERROR "CPUGAUGE_CONTACT=${CPUGAUGE_CONTACT} and its old name "
                "CPUGAUGE_CONTACT_ADDRESS=${old} name two addresses: give CPUGAUGE_CONTACT alone "
                "(-U CPUGAUGE_CONTACT_ADDRESS drops the old name from this build's cache).")
        endif()
        message(DEPRECATION "CPUGAUGE_CONTACT_ADDRESS is the old name of CPUGAUGE_CONTACT: its "
            "value ${old} is taken as the contact. Give -DCPUGAUGE_CONTACT=${old} instead "
            "(see docs/install.md).")
        set(CPUGAUGE_CONTACT "${old}" CACHE STRING "${doc}" FORCE)
        set(CPUGAUGE_CONTACT_TAKEN "${old}" CACHE INTERNAL "What CPUGAUGE_CONTACT_ADDRESS gave")
        # Taken once: a later configure line that gives only the new name meets no old one.
        unset(CPUGAUGE_CONTACT_ADDRESS CACHE)
    endif()
    set(CPUGAUGE_CONTACT "${default}" CACHE STRING "${doc}")
endfunction()
