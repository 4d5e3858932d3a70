# Run by cpack on the packages it made. CPack's archives record the owner
# of the staged files, who is whoever ran cpack: unpacked with sudo, their
# files would belong to that uid on the target machine, and two builders
# would get different bytes. So each tar is packed again from the staged
# tree, owned by 0:0 with no names, which tar would map before the numbers,
# and with modes that depend on no umask.
if(NOT CPACK_GENERATOR STREQUAL "TGZ")
    return()
endif()
find_program(tarven_tar tar REQUIRED)
find_program(tarven_gzip gzip REQUIRED)
set(times)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(times "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
endif()
cmake_path(GET CPACK_TEMPORARY_DIRECTORY PARENT_PATH staging)
cmake_path(GET CPACK_TEMPORARY_DIRECTORY FILENAME top)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    execute_process(
        COMMAND "${tarven_tar}" --create --format=gnu --sort=name --owner=0 --group=0
            --numeric-owner "--mode=u=rwX,go=rX" ${times} -C "${staging}" "${top}"
        COMMAND "${tarven_gzip}" -9n
        OUTPUT_FILE "${package}"
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
