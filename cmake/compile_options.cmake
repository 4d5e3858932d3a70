# Strict warnings for the project's own targets. Warnings become errors with
# -DCMAKE_COMPILE_WARNING_AS_ERROR=ON, as the presets do under CI.
add_library(tarven_warnings INTERFACE)
add_library(tarven::warnings ALIAS tarven_warnings)

# The program throws nothing and asks no object its type; without exceptions
# and RTTI it needs nothing of the C++ runtime library, whose loading would
# dominate the cost of a run, and which the DOS build does not have.
add_library(tarven_no_cxx_runtime INTERFACE)
add_library(tarven::no_cxx_runtime ALIAS tarven_no_cxx_runtime)

if(MSVC)
    target_compile_options(tarven_warnings INTERFACE /W4 /permissive-)
    target_compile_options(tarven_no_cxx_runtime INTERFACE /EHs-c- /GR-)
else()
    target_compile_options(tarven_warnings INTERFACE
        -Wall -Wextra -Wpedantic
        -Wconversion -Wsign-conversion -Wshadow
        -Wold-style-cast -Wcast-qual -Wformat=2
        -Wnon-virtual-dtor -Woverloaded-virtual
        -Wnull-dereference -Wimplicit-fallthrough)
    target_compile_options(tarven_no_cxx_runtime INTERFACE -fno-exceptions -fno-rtti)
endif()

# Debug information and __FILE__ name files relative to the source tree,
# so that clones at two paths build the same bytes. The build tree comes
# last, as it may lie inside the source tree and the last match wins.
if(NOT MSVC)
    add_compile_options(
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
        "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
endif()

# Debian's hardening build flags, in the Release build that is packaged.
# -U first: a compiler with a fortify level of its own (Ubuntu's) would
# otherwise warn of a redefinition.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_compile_options(
        "$<$<CONFIG:Release>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
    add_link_options("$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
endif()

if(MINGW)
    # ld stamps the PE header with SOURCE_DATE_EPOCH when it is set, and
    # otherwise with the link time, which no two builds share.
    if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
        add_link_options(LINKER:--no-insert-timestamp)
    endif()
    # The static runtime brings about 200 KB of debug sections along.
    add_link_options("$<$<CONFIG:Release>:-s>")
endif()
