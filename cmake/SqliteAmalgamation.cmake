# SQLite compiled from its single source file, where the platform has no SQLite to link with (the
# Windows builds): CPUGAUGE_SQLITE_AMALGAMATION names the folder that holds sqlite3.c and
# sqlite3.h, which scripts/sqlite-amalgamation.sh makes from Debian's sources. Stands in for
# find_package(SQLite3) with a target of the same name, SQLite::SQLite3.
if(NOT EXISTS "${CPUGAUGE_SQLITE_AMALGAMATION}/sqlite3.c" OR
   NOT EXISTS "${CPUGAUGE_SQLITE_AMALGAMATION}/sqlite3.h")
    message(FATAL_ERROR "No sqlite3.c and sqlite3.h in ${CPUGAUGE_SQLITE_AMALGAMATION}: "
                        "make them with scripts/sqlite-amalgamation.sh")
endif()
enable_language(C)
if(NOT DEFINED CMAKE_C_COMPILER_LAUNCHER AND CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_CXX_COMPILER_LAUNCHER}")
endif()
add_library(cpugauge_sqlite STATIC "${CPUGAUGE_SQLITE_AMALGAMATION}/sqlite3.c")
target_include_directories(cpugauge_sqlite SYSTEM PUBLIC "${CPUGAUGE_SQLITE_AMALGAMATION}")
# As Debian builds it where it matters here: the dbstat table, which the tests read pages
# through. No extension is ever loaded, so none can be.
target_compile_definitions(cpugauge_sqlite PRIVATE
    SQLITE_ENABLE_DBSTAT_VTAB SQLITE_OMIT_LOAD_EXTENSION)
# Not our code to warn about; no line tables for 250,000 lines no one steps through.
target_compile_options(cpugauge_sqlite PRIVATE -w -g0)
set_target_properties(cpugauge_sqlite PROPERTIES UNITY_BUILD OFF)
add_library(SQLite::SQLite3 ALIAS cpugauge_sqlite)
