# nlohmann-json, header-only. A cross build's search stays inside the target's root, where
# Debian has no copy; there its headers are taken from the build machine, copied on their own so
# that the build machine's other headers stay out of the target's include path.
find_package(nlohmann_json 3 QUIET)
if(NOT nlohmann_json_FOUND AND CMAKE_CROSSCOMPILING)
    find_path(CPUGAUGE_NLOHMANN_JSON_DIR nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH
              PATHS /usr/include /usr/local/include)
    if(CPUGAUGE_NLOHMANN_JSON_DIR)
        set(staged "${CMAKE_BINARY_DIR}/nlohmann-json/include")
        file(COPY "${CPUGAUGE_NLOHMANN_JSON_DIR}/nlohmann" DESTINATION "${staged}")
        add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
        set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
            INTERFACE_INCLUDE_DIRECTORIES "${staged}")
        set(nlohmann_json_FOUND TRUE)
    endif()
endif()
if(NOT nlohmann_json_FOUND)
    message(FATAL_ERROR "nlohmann-json 3 is needed (Debian: nlohmann-json3-dev)")
endif()
