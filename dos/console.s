# Standard output and standard error as DOS file handles, written as a
# text-mode program writes them: each "\n" goes out as CR LF.
    .intel_syntax noprefix
    .code16
    .arch i8086

    .set chunk_size, 256

    .text

# Writes a text to a file handle in chunks of at most chunk_size bytes,
# each as full as it can be without splitting a CR LF.
#   takes: BX the handle; SI, CX the text
#   gives: CF clear if every byte went out, else CF set and SI, CX a short
#          reason such as "Disk full"
#   uses:  AX, CX, DX, SI, DI
    .globl write_text
write_text:
    push bp
    # BP: the bytes of the text not yet in a chunk.
    mov bp, cx
.Lnext_chunk:
    test bp, bp
    jz .Lwritten
    mov di, offset chunk
.Lfill:
    cmp di, offset chunk + chunk_size - 1
    jae .Lflush
    lodsb
    cmp al, '\n'
    jne 1f
    mov byte ptr [di], '\r'
    inc di
1:  stosb
    dec bp
    jnz .Lfill
.Lflush:
    mov dx, offset chunk
    mov cx, di
    sub cx, dx
    mov ah, 0x40
    int 0x21
    jc .Lfailed
    # DOS reports a full disk as a short count, not as an error.
    mov cx, di
    sub cx, offset chunk
    cmp ax, cx
    je .Lnext_chunk
    mov si, offset disk_full
    mov cx, offset disk_full_length
    jmp .Lnot_written
.Lfailed:
    call reason_for
.Lnot_written:
    stc
.Lwritten:
    pop bp
    ret

# The reason for a DOS error code.
#   takes: AX the code
#   gives: SI, CX the reason
#   uses:  AX, DX, DI
reason_for:
    mov si, offset access_denied
    mov cx, offset access_denied_length
    cmp ax, 5
    je 1f
    mov si, offset invalid_handle
    mov cx, offset invalid_handle_length
    cmp ax, 6
    je 1f
    mov di, offset dos_error_text
    mov si, offset dos_error
    mov cx, offset dos_error_length
    rep movsb
    call put_decimal
    mov si, offset dos_error_text
    mov cx, di
    sub cx, si
1:  ret

# Writes AX in unsigned decimal.
#   takes: AX the value, DI where
#   gives: DI past the digits
#   uses:  AX, CX, DX
    .globl put_decimal
put_decimal:
    push bx
    mov bx, 10
    xor cx, cx
1:  xor dx, dx
    div bx
    push dx
    inc cx
    test ax, ax
    jnz 1b
2:  pop ax
    add al, '0'
    stosb
    loop 2b
    pop bx
    ret

# Ends the program.
#   takes: AL the return code
    .globl exit_process
exit_process:
    mov ah, 0x4C
    int 0x21

    .section .rodata
disk_full:
    .ascii "Disk full"
    .set disk_full_length, . - disk_full
access_denied:
    .ascii "Access denied"
    .set access_denied_length, . - access_denied
invalid_handle:
    .ascii "Invalid handle"
    .set invalid_handle_length, . - invalid_handle
dos_error:
    .ascii "DOS error "
    .set dos_error_length, . - dos_error

    .lcomm chunk, chunk_size
    .lcomm dos_error_text, dos_error_length + 5
