/* A .COM program: one flat image that DOS loads at offset 100h of its
   segment, after the program segment prefix. The link makes an ELF file,
   so that ld resolves every symbol as usual, and objcopy then takes the
   image out of it. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

dos_command_tail = 0x80;

SECTIONS
{
    . = 0x100;
    .text : { *(.text.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Nothing but the start-up code runs before main, so nothing would
       run the constructors of globals. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "a global needs a constructor, which nothing would run")
/* Leave the stack at least 8 KiB below the segment's end. */
ASSERT(__bss_end <= 0xE000, "the program leaves too little room for its stack")
