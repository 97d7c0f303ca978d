# Run by CPack after it has made the package (CPACK_POST_BUILD_SCRIPTS). CPack gives a package
# holding a shared object under /usr/lib maintainer scripts that only run ldconfig; CPU.dll lies
# in the program's own folder, which the linker's cache never reads, and Debian's policy asks for
# no ldconfig there, so the package is made again without them.

# What CPack writes; a script that does anything else is kept, and the packaging fails saying so.
string(CONCAT only_ldconfig "^#!/bin/sh\n\nset -e\n\n"
    "if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n$")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    get_filename_component(folder "${package}" DIRECTORY)
    set(tree "${folder}/without-ldconfig")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
        COMMAND_ERROR_IS_FATAL ANY)
    set(dropped FALSE)
    foreach(script postinst postrm)
        if(NOT EXISTS "${tree}/DEBIAN/${script}")
            continue()
        endif()
        file(READ "${tree}/DEBIAN/${script}" text)
        if(NOT text MATCHES "${only_ldconfig}")
            message(FATAL_ERROR "${package}: ${script} does more than run ldconfig:\n${text}")
        endif()
        file(REMOVE "${tree}/DEBIAN/${script}")
        set(dropped TRUE)
    endforeach()
    if(dropped)
        set(compression gzip)
        if(CPACK_DEBIAN_COMPRESSION_TYPE)
            set(compression "${CPACK_DEBIAN_COMPRESSION_TYPE}")
        endif()
        execute_process(COMMAND dpkg-deb --root-owner-group -Z${compression} --build "${tree}"
            "${package}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
