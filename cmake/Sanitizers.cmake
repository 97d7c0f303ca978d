# -DCPUGAUGE_SANITIZE=address,undefined builds everything with those sanitizers; any finding,
# undefined behaviour included, ends the program with an error.
set(CPUGAUGE_SANITIZE "" CACHE STRING "Comma-separated -fsanitize= list, empty for none")
if(CPUGAUGE_SANITIZE)
    add_compile_options(-fsanitize=${CPUGAUGE_SANITIZE} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${CPUGAUGE_SANITIZE})
endif()
