; The test program's tail block: the 8 bytes that end directly below the bootloader's entry. The
; bootloader starts the program by jumping here; the updater keeps the first 4 bytes (this GOTO)
; and clears the rest, which run as NOPs into nothing since the GOTO has left.

        list    p=18f26k22, r=dec
        include <p18f26k22.inc>
        include "program_layout.inc"

        org     0x0000
        goto    PROGRAM_START
        dw      0, 0

        end
