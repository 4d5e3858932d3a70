# gzip -9n, as Debian wants: the best compression, and neither a file name
# nor a time in the header, so that every build gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)

# Compresses input into output, in every build. The output's directory is
# made first: Ninja makes it by itself, but Make does not.
function(tarven_gzip target input output)
    cmake_path(GET output PARENT_PATH output_directory)
    add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_directory}"
        COMMAND "${GZIP_PROGRAM}" -9nc "${input}" > "${output}"
        DEPENDS "${input}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()
