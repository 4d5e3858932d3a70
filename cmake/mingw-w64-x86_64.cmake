# Cross-builds a Windows console program with Debian's mingw-w64, and runs
# what it builds, tests included, under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
# The POSIX thread model, as GoogleTest needs std::mutex.
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no mingw runtime DLLs to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(WINE_PROGRAM wine)
find_program(ENV_PROGRAM env)
if(WINE_PROGRAM)
    # Quiet, so that wine's own notes do not mix with the program's errors.
    # Through env, which passes the standard handles on as they are: cmake
    # -E env would give the program /dev/null for a closed output.
    set(CMAKE_CROSSCOMPILING_EMULATOR "${ENV_PROGRAM};WINEDEBUG=-all;${WINE_PROGRAM}")
endif()
