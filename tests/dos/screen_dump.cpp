// Copies the text screen into SCREEN.BIN: the 80x25 cells of page 0, each
// a character and its attribute, then the cursor's column and row. The
// old-CPU tests read what a program wrote to the console from it, as
// DOSBox-X hands the host only what goes to standard output. Written for
// the 8086, so that it runs on every processor those tests emulate: it
// has no C++ code, as g++ makes only 386 code.
asm(R"(
    .pushsection .text.start, "ax"
    .arch push
    .arch i8086
    .code16
    .globl _start
_start:
    movb $0x3C, %ah
    xorw %cx, %cx
    movw $screen_dump_name, %dx
    int $0x21
    jc 1f
    xchgw %ax, %bx

    movw $0xB800, %ax
    movw %ax, %ds
    xorw %dx, %dx
    movw $80 * 25 * 2, %cx
    movb $0x40, %ah
    int $0x21
    jc 1f

    # The BIOS keeps page 0's cursor at 0040:0050.
    movw $0x40, %ax
    movw %ax, %ds
    movw $0x50, %dx
    movw $2, %cx
    movb $0x40, %ah
    int $0x21
    jc 1f

    movb $0x3E, %ah
    int $0x21
    jc 1f
    movw $0x4C00, %ax
    int $0x21
1:
    movw $0x4C01, %ax
    int $0x21

screen_dump_name:
    .asciz "SCREEN.BIN"
    .code16gcc
    .arch pop
    .popsection
)");
