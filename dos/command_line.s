# Reading the command line: from the arguments to either the values to look
# up or the kind of misuse that ends the run. The first argument that fails
# a check decides the misuse; those after it are not read.
    .intel_syntax noprefix
    .code16
    .arch i8086

    .globl misuse_missing_options, misuse_illegal_option, misuse_malformed_option
    # Fewer than two arguments.
    .set misuse_missing_options, 1
    # An argument that does not begin with '/'.
    .set misuse_illegal_option, 2
    # No ':' as third character, or an unknown letter.
    .set misuse_malformed_option, 3

    .text

# Checks the arguments and converts their values.
#   takes: CX the number of arguments, SI the first of them, each ended
#          by a NUL and followed by the next
#   gives: CF clear and the values in request_sense_key, request_error_code
#          and request_qualifier; or CF set and AL the misuse
#   uses:  AX, BX, CX, DX, SI, DI
    .globl parse_command_line
parse_command_line:
    mov al, misuse_missing_options
    cmp cx, 2
    jb .Lmisuse
    xor ax, ax
    mov word ptr [request_sense_key], ax
    mov word ptr [request_error_code], ax
    mov word ptr [request_qualifier], ax
.Lnext_argument:
    mov al, misuse_illegal_option
    cmp byte ptr [si], '/'
    jne .Lmisuse
    # The third character is read only if there is a second.
    mov al, misuse_malformed_option
    cmp byte ptr [si + 1], 0
    je .Lmisuse
    cmp byte ptr [si + 2], ':'
    jne .Lmisuse
    # Either case: only 'S' and 's' give 's' here, and so on.
    mov ah, byte ptr [si + 1]
    or ah, 0x20
    mov di, offset request_sense_key
    cmp ah, 's'
    je .Lset
    mov di, offset request_error_code
    cmp ah, 'e'
    je .Lset
    mov di, offset request_qualifier
    cmp ah, 'q'
    jne .Lmisuse
.Lset:
    add si, 3
    push cx
    call parse_code_value
    pop cx
    mov word ptr [di], ax
    # On to the next argument, past this one's NUL.
1:  lodsb
    test al, al
    jnz 1b
    loop .Lnext_argument
    clc
    ret
.Lmisuse:
    stc
    ret

# Converts a decimal number after optional blanks, tabs and one sign; the
# rest of the text is ignored. Wraps modulo 2^16 instead of failing, as the
# value is a 16-bit field.
#   takes: SI the text, ended by a NUL
#   gives: AX the value, SI at the first character not read
#   uses:  BL, CX, DX
parse_code_value:
    lodsb
    cmp al, ' '
    je parse_code_value
    cmp al, '\t'
    je parse_code_value
    # BL: the sign, if there is one.
    mov bl, al
    cmp al, '-'
    je .Lsigned
    cmp al, '+'
    jne .Ldigit
.Lsigned:
    lodsb
.Ldigit:
    # CX: the number so far.
    xor cx, cx
1:  sub al, '0'
    cmp al, 9
    ja .Lend
    cbw
    shl cx, 1
    mov dx, cx
    shl cx, 1
    shl cx, 1
    add cx, dx
    add cx, ax
    lodsb
    jmp 1b
.Lend:
    dec si
    mov ax, cx
    cmp bl, '-'
    jne 1f
    neg ax
1:  ret

    .globl request_sense_key, request_error_code, request_qualifier
    .lcomm request_sense_key, 2
    .lcomm request_error_code, 2
    .lcomm request_qualifier, 2
