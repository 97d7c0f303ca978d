# Builds the installer with wixl from an installed tree, whose files the .wxs names relative to it
# (wixl takes no absolute source path):
#   cmake -D WIXL=wixl -D WXS=cpugauge.wxs -D STAGE=DIR -D VERSION=1.0.0.0 -D OUTPUT=FILE.msi
#         -P Msi.cmake
# The build's msi target runs it with the project's version; a test may build one of a later
# version from the same tree.
foreach(name WIXL WXS STAGE VERSION OUTPUT)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "Msi.cmake needs -D ${name}=...")
    endif()
endforeach()
execute_process(
    COMMAND "${WIXL}" --arch x64 -D "Version=${VERSION}" -o "${OUTPUT}" "${WXS}"
    WORKING_DIRECTORY "${STAGE}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wixl failed (${status}) building ${OUTPUT}")
endif()
