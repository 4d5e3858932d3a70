# Builds DOS .COM programs with the host's GNU tools. tarven.com is 8086
# assembly, which g++ hands to GNU as; the test tools are C++, which -m16
# makes into 32-bit code that runs in real mode on a 386 or later. GNU ld
# links each with the port's own linker script, and objcopy takes the flat
# image out. Nothing of a C library is linked.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TARVEN_PORT dos)

set(CMAKE_ASM_COMPILER g++)
set(CMAKE_ASM_FLAGS_INIT "-m32")
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-pie -fno-stack-protector -fno-threadsafe-statics \
-fno-asynchronous-unwind-tables -fno-unwind-tables")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -no-pie -Wl,-m,elf_i386 -Wl,--build-id=none")

# A test program could not be linked without the port's runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
