# The whole dialogue with the user: the command line's misuse, the report
# and its write error, and the return code.
    .intel_syntax noprefix
    .code16
    .arch i8086

    .set standard_output, 1
    .set standard_error, 2

    .text

# Runs the program, and never returns.
#   takes: CX the number of arguments, SI the first of them
    .globl run
run:
    call parse_command_line
    jnc .Lreport
    cmp al, offset misuse_missing_options
    jne .Lnot_missing
    mov si, offset missing_options_message
    mov cx, offset missing_options_message_length
    call complain
    jmp print_usage
.Lnot_missing:
    cmp al, offset misuse_illegal_option
    jne print_usage
    mov si, offset illegal_option_message
    mov cx, offset illegal_option_message_length
    call complain
    jmp fail

.Lreport:
    call write_report
    jnc .Lsucceed
    # A report that did not reach its reader is a failure, not a success.
    push cx
    push si
    mov si, offset write_error_prefix
    mov cx, offset write_error_prefix_length
    call complain
    pop si
    pop cx
    call complain
    mov si, offset line_end
    mov cx, 1
    call complain
    jmp fail
.Lsucceed:
    mov al, 0
    jmp exit_process

# Writes the usage text to standard error and ends with return code 1.
print_usage:
    mov si, offset usage_text
    mov cx, offset usage_text_length
    call complain
fail:
    mov al, 1
    jmp exit_process

# Writes a message to standard error. A failure to write there has nowhere
# to be reported, so it goes unchecked.
#   takes: SI, CX the message
#   uses:  AX, BX, CX, DX, SI, DI
complain:
    mov bx, standard_error
    jmp write_text

# Writes the two report lines to standard output.
#   gives: CF clear if both went out whole, else CF set and SI, CX the reason
#   uses:  AX, BX, DX, DI
write_report:
    # The lookups leave AX, the value, as it was.
    mov ax, word ptr [request_sense_key]
    call sense_key_text
    mov si, offset sense_key_label
    mov cx, offset sense_key_label_length
    call write_report_line
    jc 1f
    mov ax, word ptr [request_error_code]
    mov dx, word ptr [request_qualifier]
    call error_code_text
    mov si, offset error_code_label
    mov cx, offset error_code_label_length
    call write_report_line
1:  ret

# Writes one report line, built on the stack, to standard output: the label,
# the value in signed decimal, the separator, the text and a line end.
#   takes: SI, CX the label; AX the value; BX the text (a length byte, then the text)
#   gives: CF and the reason as write_text
#   uses:  AX, BX, CX, DX, SI, DI
write_report_line:
    push bp
    mov bp, sp
    sub sp, offset longest_report_line
    and sp, -2
    mov di, sp
    rep movsb
    call put_signed_decimal
    mov si, offset report_separator
    mov cx, offset report_separator_length
    rep movsb
    mov si, bx
    lodsb
    mov cl, al
    xor ch, ch
    rep movsb
    mov al, '\n'
    stosb
    mov si, sp
    mov cx, di
    sub cx, si
    mov bx, standard_output
    call write_text
    # MOV keeps write_text's carry flag.
    mov sp, bp
    pop bp
    ret

# Writes AX in signed decimal.
#   takes: AX the value, DI where
#   gives: DI past the text
#   uses:  AX, CX, DX
put_signed_decimal:
    test ax, ax
    jns put_decimal
    mov byte ptr [di], '-'
    inc di
    neg ax
    jmp put_decimal

    .section .rodata
line_end:
    .ascii "\n"
