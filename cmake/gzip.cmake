# gzip -9n, as Debian wants: the best compression, and neither a file name
# nor a time in the header, so that every build gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)

# Compresses input into output, both in the build tree, in every build.
function(tarven_gzip target input output)
    add_custom_command(OUTPUT "${output}"
        COMMAND "${GZIP_PROGRAM}" -9nc "${input}" > "${output}"
        DEPENDS "${input}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()
