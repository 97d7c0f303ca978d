# Shares one precompiled header among the programs of a kind (the GoogleTest programs, the Qt Test
# programs): the first program to ask compiles it, the others reuse it, as they are built with the
# same options. A header the compiler cannot use is read as a plain one.
#   cpugauge_share_precompiled_header(TARGET KEY header...)
function(cpugauge_share_precompiled_header target key)
    get_property(donor GLOBAL PROPERTY ${key})
    if(donor)
        target_precompile_headers(${target} REUSE_FROM ${donor})
    else()
        target_precompile_headers(${target} PRIVATE ${ARGN})
        set_property(GLOBAL PROPERTY ${key} ${target})
    endif()
endfunction()
