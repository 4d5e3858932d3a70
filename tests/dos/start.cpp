// DOS loads a .COM program at offset 100h of one segment, with CS, DS, ES
// and SS all equal, and the command tail at offset 80h of the program
// segment prefix below the program. Offset 02h there holds the segment
// just past the memory block DOS gave it, and SP is near the segment's
// end, which may lie past the block.
#include "tests/dos/start.h"

#include "tests/dos/command_tail.h"
#include "tests/dos/int21.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Placed by the linker script.
extern "C" const std::uint8_t dos_command_tail[dos::longest_command_tail + 1];
extern "C" [[noreturn]] void dos_start();

// The start-up code first moves the stack to the program's own, which the
// linker script reserves past .bss, or, if DOS gave the program too little
// memory for it, to the end of its memory block. So nothing is written
// outside the block, even when the program then refuses to run.
//
// The code is 32-bit code, which only a 386 or later runs: the processors
// that the tests emulate for this program. The refusal is a message and
// return code 1 from 8086 instructions, its line ended in CR LF, as DOS
// writes lines to a console.
//
// The upper half of ESP must be zero before the first address is taken
// from it, whatever the parent left there. DOS does not zero memory, so
// .bss is cleared here, before any C++ code reads it.
asm(R"(
    .pushsection .text.start, "ax"
    .arch push
    .arch i8086
    .code16
    .globl _start
_start:
    # AX: the paragraphs of the block, BX: the stack's top.
    movw 2, %ax
    movw %cs, %dx
    subw %dx, %ax
    movw $__stack_top, %bx
    cmpw $dos_memory_paragraphs, %ax
    jae .Lstack_chosen
    movb $4, %cl
    shlw %cl, %ax
    movw %ax, %bx
.Lstack_chosen:
    movw %bx, %sp

    # Only a block that holds the stack got it.
    cmpw $__stack_top, %sp
    jne .Lmemory_short
    .code16gcc
    .arch pop

    movzwl %sp, %esp
    cld
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb
    calll dos_start

    .arch push
    .arch i8086
    .code16
.Lmemory_short:
    movw $.Lmemory_short_text, %dx
    movw $.Lmemory_short_size, %cx
    movb $0x40, %ah
    movw $2, %bx
    int $0x21
    movw $0x4C01, %ax
    int $0x21

.Lmemory_short_text:
    .ascii "runner: not enough memory\r\n"
    .set .Lmemory_short_size, . - .Lmemory_short_text
    .code16gcc
    .arch pop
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
