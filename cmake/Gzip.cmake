# cpugauge_gzip(FILE OUT_VAR): FILE.gz, built beside FILE the way Debian compresses documentation
# (-9, and -n so that the archive holds no time stamp and the package builds reproducibly).
find_program(CPUGAUGE_GZIP gzip REQUIRED)
function(cpugauge_gzip file out_var)
    add_custom_command(OUTPUT "${file}.gz"
        COMMAND "${CPUGAUGE_GZIP}" -9nkf "${file}"
        DEPENDS "${file}"
        VERBATIM)
    set(${out_var} "${file}.gz" PARENT_SCOPE)
endfunction()
