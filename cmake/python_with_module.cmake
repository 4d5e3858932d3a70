# Sets VARIABLE to a Python that can import MODULE: the one that the cache
# variable CACHE_NAME names, or else Debian's own (which the Debian package
# PACKAGE serves) or the Python found first, in that order. Fails, saying
# how to get one, when none can. USE says what needs it.
function(find_python_with_module variable module cache_name package use)
    set(${cache_name} "" CACHE FILEPATH "A Python that can import ${module}, for ${use}")
    set(candidates "${${cache_name}}")
    if(NOT ${cache_name})
        set(candidates /usr/bin/python3 "${Python3_EXECUTABLE}")
    endif()
    foreach(candidate IN LISTS candidates)
        execute_process(COMMAND "${candidate}" -c "import ${module}"
                        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
        if(failed EQUAL 0)
            set(${variable} "${candidate}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "No Python that can import ${module}, for ${use}, among: ${candidates}. "
                        "Install ${package}, or set ${cache_name} to a Python that has it.")
endfunction()
