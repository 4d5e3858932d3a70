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
