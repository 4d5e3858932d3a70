# Texts for the numbers of a SCSI error report, from the tables that the
# build generates. Each text is a length byte, then the text.
    .intel_syntax noprefix
    .code16
    .arch i8086

    # An error code row: the code, the qualifier, the offset of the text.
    .set row_code, 0
    .set row_qualifier, 1
    .set row_text, 2
    .set row_size, 4

    .text

# The name of a sense key, or "Unknown" outside the table.
#   takes: AX the key
#   gives: BX the text
    .globl sense_key_text
sense_key_text:
    mov bx, offset unknown_text
    # Unsigned, so that a negative key falls outside the table too.
    cmp ax, offset sense_key_count
    jae 1f
    mov bx, ax
    shl bx, 1
    mov bx, word ptr [sense_key_texts + bx]
1:  ret

# The text for an error code and qualifier: "Vendor Unique" for a code
# without rows, "Unknown" for a qualifier that the code does not list.
# Both are compared whole, so neither a negative value nor one past 255
# matches a row.
#   takes: AX the code, DX the qualifier
#   gives: BX the text
#   uses:  CX, SI
    .globl error_code_text
error_code_text:
    mov bx, offset vendor_unique_text
    test ah, ah
    jnz .Lfound
    mov si, offset error_code_rows
    mov cx, offset error_code_row_count
.Lfind_code:
    cmp byte ptr [si + row_code], al
    je .Lcode_found
    add si, row_size
    loop .Lfind_code
    ret
.Lcode_found:
    mov bx, offset unknown_text
    test dh, dh
    jnz .Lfound
.Lfind_qualifier:
    cmp byte ptr [si + row_code], al
    jne .Lfound
    cmp byte ptr [si + row_qualifier], dl
    je .Lqualifier_found
    add si, row_size
    loop .Lfind_qualifier
    ret
.Lqualifier_found:
    mov bx, word ptr [si + row_text]
.Lfound:
    ret
