# Builds PROGRAM, a tool that runs on the build machine while the build
# goes on, from the project in SOURCE_DIR, as a build of its own in
# BINARY_DIR: the build around it may make programs for another machine.
# Adds the target TARGET and sets TARGET_program to the tool's path.
include(ExternalProject)
function(add_host_program target program source_dir binary_dir)
    ExternalProject_Add(${target}
        SOURCE_DIR "${source_dir}"
        BINARY_DIR "${binary_dir}"
        CMAKE_ARGS
            -DCMAKE_BUILD_TYPE=Release
            "-DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}"
            -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS "${binary_dir}/${program}"
        LOG_CONFIGURE ON
        LOG_BUILD ON
        LOG_OUTPUT_ON_FAILURE ON)
    set(${target}_program "${binary_dir}/${program}" PARENT_SCOPE)
endfunction()
