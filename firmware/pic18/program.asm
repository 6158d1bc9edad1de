; A program to write through the bootloader: once started it prints one line, its name and its
; first four EEPROM bytes in hexadecimal, at 115200 baud, and then listens to nothing.
;
; Its reset vector only matters on a chip without the bootloader: the updater replaces it with
; its jump into the bootloader, and the bootloader starts the program through the tail block
; (tail.asm), which holds a GOTO to PROGRAM_START.

        list    p=18f26k22, r=dec
        include <p18f26k22.inc>
        include "program_layout.inc"

        ifndef  PRINT_INDEX
PRINT_INDEX     equ     5
        endif
        ifndef  PREPARATION
PREPARATION     equ     0x84
        endif
BAUD_DIVISOR    equ     9               ; 115200 baud from 18.432 MHz with BRGH
SHOWN_CELLS     equ     4
COUNT           equ     0x00
CELL            equ     0x01

        org     0x0000
        goto    Start

; Interrupts stay off. The updater reads the board and preparation the image is made for from its
; bytes 14 and 15.
        org     0x0008
        retfie
        org     0x000E
        db      PRINT_INDEX, PREPARATION

        org     PROGRAM_START
Start:
        movlb   0x0F
        clrf    ANSELC, BANKED
        movlw   BAUD_DIVISOR
        movwf   SPBRG1
        movlw   b'00100100'             ; TXEN, BRGH
        movwf   TXSTA1
        movlw   b'10010000'             ; SPEN, CREN
        movwf   RCSTA1
        clrf    TBLPTRU

        movlw   low Greeting
        movwf   TBLPTRL
        movlw   high Greeting
        movwf   TBLPTRH
SendGreeting:
        tblrd*+
        movf    TABLAT, W
        bz      ShowCells
        rcall   Send
        bra     SendGreeting

ShowCells:
        clrf    EEADRH
        clrf    CELL
        movlw   SHOWN_CELLS
        movwf   COUNT
NextCell:
        movlw   ' '
        rcall   Send
        movff   CELL, EEADR
        clrf    EECON1                  ; data EEPROM
        bsf     EECON1, RD
        swapf   EEDATA, W
        rcall   SendHexDigit
        movf    EEDATA, W
        rcall   SendHexDigit
        incf    CELL, F
        decfsz  COUNT, F
        bra     NextCell
        movlw   '\r'
        rcall   Send
        movlw   '\n'
        rcall   Send
Idle:
        bra     Idle

; The low four bits of W as one hexadecimal digit.
SendHexDigit:
        andlw   0x0F
        addlw   -10
        btfsc   STATUS, C
        addlw   'A' - '0' - 10
        addlw   '0' + 10
Send:
        btfss   PIR1, TX1IF
        bra     Send
        movwf   TXREG1
        return

Greeting:
        db      "Kestrel test program, EEPROM:", 0

; The data EEPROM it comes with.
        org     0xF00000
        de      0x4B, 0x53, 0x54, 0x2A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12

        end
