/* A .COM program: one flat image that DOS loads at offset 100h of its
   segment, after the program segment prefix. The link makes an ELF file,
   so that ld resolves every symbol as usual, and objcopy then takes the
   image out of it. Each program gives the size of its stack as
   dos_stack_size. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

dos_command_tail = 0x80;

SECTIONS
{
    . = 0x100;
    /* The start-up code first: a refusal, whose stack lies at the end of
       a block too small for the program, needs nothing past it. */
    .text : {
        *(.text.start)
        __start_up_end = .;
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    /* The image ends on a paragraph: FreeDOS's kernel rounds the size of a
       .COM file down to whole paragraphs when it checks that the file fits
       the block, and so would load the last few bytes over the next
       block's header. */
    .data : {
        *(.data .data.*)
        . = ALIGN(16);
    }
    /* Nothing but the start-up code runs before main, so nothing would
       run the constructors of globals. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    /* A stack of its own, of a fixed size, so that the program can tell
       whether DOS gave it all the memory it needs. */
    .stack (NOLOAD) : {
        . = ALIGN(4);
        . += dos_stack_size;
        __stack_top = .;
    }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "a global needs a constructor, which nothing would run")
/* What the program needs, counted from the program segment prefix. */
dos_memory_paragraphs = (__stack_top + 15) / 16;
ASSERT(__stack_top <= 0x10000, "the program and its stack do not fit in one segment")
