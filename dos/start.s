# The start of tarven.com. DOS loads a .COM program at offset 100h of one
# segment, with CS, DS, ES and SS all equal and the program segment prefix
# below it: at 02h the segment just past the memory block DOS gave it, at
# 80h the command tail. Nothing else of the entry state is known: a parent
# may leave the direction flag set and anything in the other registers,
# and SP may lie past the block's end.
#
# All the code is 8086 code, so that it runs on every PC; the assembler
# refuses any later instruction.
    .intel_syntax noprefix
    .code16
    .arch i8086

    .set longest_command_tail, 127

    .section .text.start, "ax"
    .globl _start
_start:
    cld
    # Only a block that holds the stack gets it, so that nothing is ever
    # written past the block, not even by a refusal.
    mov ax, word ptr ds:[2]
    mov dx, cs
    sub ax, dx
    cmp ax, offset dos_memory_paragraphs
    jb not_enough_memory
    mov sp, offset __stack_top
    call require_dos_2
    call split_command_tail
    jmp run

# Refuses to run, with the stack at the block's end, which lies past the
# program's image: DOS loaded it whole.
#   takes: AX the paragraphs in the block, fewer than the program needs
not_enough_memory:
    mov cl, 4
    shl ax, cl
    mov sp, ax
    call require_dos_2
    mov dx, offset not_enough_memory_text
    mov cx, offset not_enough_memory_length
    mov bx, 2
    mov ah, 0x40
    int 0x21
    mov ax, 0x4C01
    int 0x21

# Here, at the image's start, where the refusal's stack cannot reach it.
# Its line ends in CR LF already, as no text writer serves it.
not_enough_memory_text:
    .ascii "tarven: not enough memory\r\n"
    .set not_enough_memory_length, . - not_enough_memory_text

# Ends the run under DOS 1, whose INT 21h answers a function past 2Eh by
# clearing AL and nothing more: there the writes and the end that the
# program asks of DOS 2 would do nothing, and it would run on into its
# data. The refusal's line goes out through function 09h and INT 20h ends
# the run, both of DOS 1; INT 20h ends the program whose PSP is at CS.
#   gives: only under DOS 2 or later, as it returns only there
#   uses:  AX, BX, CX, DX
require_dos_2:
    mov ah, 0x30
    int 0x21
    test al, al
    jz 1f
    ret
1:  mov dx, offset needs_dos_2_text
    mov ah, 0x09
    int 0x21
    int 0x20

# Beside the other refusal's text, for the same reason.
needs_dos_2_text:
    .ascii "tarven: needs DOS 2.0 or later\r\n$"

    .text

# Splits the command tail into arguments at blanks and tabs. A pair of
# double quotes keeps blanks within one argument and is itself dropped.
# Each argument is ended by a NUL, and the next follows it.
#   gives: CX the number of arguments, SI the first of them
#   uses:  AX, BX, DL, DI
split_command_tail:
    mov si, 0x81
    mov cl, byte ptr ds:[0x80]
    xor ch, ch
    cmp cx, longest_command_tail
    jbe 1f
    mov cx, longest_command_tail
1:  mov di, offset argument_storage
    xor bx, bx
.Lnext_argument:
    jcxz .Lsplit
    mov al, byte ptr [si]
    cmp al, ' '
    je .Lskip_blank
    cmp al, '\t'
    jne .Lstart_argument
.Lskip_blank:
    inc si
    dec cx
    jmp .Lnext_argument
.Lstart_argument:
    inc bx
    # DL: bit 0 set between a pair of quotes; bit 1 once a NUL has ended
    # the argument's text, as it ends a C string, though not the argument.
    xor dl, dl
.Lnext_character:
    jcxz .Lend_argument
    lodsb
    test dl, 1
    jnz .Lkeep
    cmp al, ' '
    je .Lend_at_blank
    cmp al, '\t'
    je .Lend_at_blank
.Lkeep:
    dec cx
    cmp al, '"'
    jne .Lstore
    xor dl, 1
    jmp .Lnext_character
.Lstore:
    test al, al
    jnz 1f
    or dl, 2
1:  test dl, 2
    jnz .Lnext_character
    stosb
    jmp .Lnext_character
.Lend_at_blank:
    dec si
.Lend_argument:
    mov byte ptr [di], 0
    inc di
    jmp .Lnext_argument
.Lsplit:
    mov cx, bx
    mov si, offset argument_storage
    ret

    # Each argument takes at least one character of the tail and gives at
    # most one byte more, its NUL, beside those of the others' separators.
    .lcomm argument_storage, longest_command_tail + 1
