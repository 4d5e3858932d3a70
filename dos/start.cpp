// DOS loads a .COM program at offset 100h of one segment, with CS, DS, ES
// and SS all equal, SP near the segment's end, and the command tail at
// offset 80h of the program segment prefix below the program.
#include "dos/start.h"

#include "dos/command_tail.h"
#include "dos/int21.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Placed by the linker script.
extern "C" const std::uint8_t dos_command_tail[dos::longest_command_tail + 1];
extern "C" [[noreturn]] void dos_start();

// The code is 32-bit code run in real mode, so the upper half of ESP must
// be zero before the first address is taken from it. DOS does not zero
// memory, so .bss is cleared here, before any C++ code reads it.
asm(R"(
    .pushsection .text.start, "ax"
    .globl _start
_start:
    movzwl %sp, %esp
    cld
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb
    calll dos_start
    .popsection
)");

void dos_start()
{
    // The length byte, then the text, ended by a CR that the length leaves out.
    const std::size_t length =
        std::min<std::size_t>(dos_command_tail[0], dos::longest_command_tail);
    const std::string_view tail(reinterpret_cast<const char*>(&dos_command_tail[1]), length);

    static std::array<char, dos::longest_command_tail + 1> storage;
    static std::array<const char*, dos::most_arguments> arguments;
    const std::size_t count = dos::split_command_tail(tail, storage, arguments);
    dos::terminate(static_cast<std::uint8_t>(
        dos::program_main(std::span<const char* const>(arguments.data(), count))));
}
