; Kestrel's reference serial bootloader for a PIC18 with 64 KB of flash and 1 KB of data EEPROM
; (PIC18F26K22, standing in for the chip code 72 devices): wake-up, identification, release record,
; programming mode, checked program, fix and EEPROM frames, and the hand-over to the program.
;
; Assembled with gpasm; SCRAMBLE_KEY (the build's scrambling constant) must be given with -D.
; Tested in the gpsim instruction-level simulator only.

        list    p=18f26k22, r=dec
        include <p18f26k22.inc>

        ifndef  SCRAMBLE_KEY
        error   "SCRAMBLE_KEY (the build's scrambling constant) must be given with -D"
        endif
        ifndef  PRINT_INDEX
PRINT_INDEX     equ     5
        endif
        ifndef  PREPARATION
PREPARATION     equ     0x84
        endif

CHIP_CODE       equ     72              ; the chip code of the 64 KB parts
VERSION         equ     9               ; from 5: programming mode; 8 to 31: a release record

; Memory: the bootloader takes the top 384 bytes; the 64-byte block below it is the last one the
; updater writes, ending with the program's tail block (the program's own start).
BOOT_START      equ     0xFE80
TAIL_START      equ     BOOT_START - 8
ROW_BYTES       equ     64              ; erase and frame size
WRITE_GROUP     equ     8               ; latches written at once: divides every chip's latch width
EEPROM_PAGES    equ     4               ; 1024 bytes in pages of 256

; The line: 115200 baud from an 18.432 MHz crystal (BRGH = 1: Fosc / (16 * (9 + 1))).
BAUD_DIVISOR    equ     9

; Timer0 counts instruction cycles / 256 in 16 bits; a time is loaded into its high byte only,
; in steps of 256 x 256 cycles (14.2 ms at 18.432 MHz).
WAKE_STEPS      equ     35              ; 500 ms after reset for a wake-up byte
GAP_STEPS       equ     7               ; 100 ms of quiet ends a frame that has not come whole

WAKE_C2         equ     0xC2
WAKE_C5         equ     0xC5
WAKE_C6         equ     0xC6
PROGRAM_MODE    equ     0xCC
EEPROM_COMMAND  equ     0x40
ACK             equ     'K'
REFUSAL         equ     'N'

; Access RAM: the frame as received, then the state. A program frame is address (3 bytes), length,
; data, checksum; an EEPROM frame 0x40, address, data, 0x01, 0x00, checksum, which reads as a
; frame with a length of 1, so one receiver takes both.
FRAME           equ     0x00            ; address bits 23-16, or the EEPROM command
FRAME_ADDR_H    equ     0x01            ; EEPROM: the address
FRAME_ADDR_L    equ     0x02            ; EEPROM: the data byte
FRAME_LENGTH    equ     0x03
FRAME_DATA      equ     0x04
SUM             equ     0x48
COUNT           equ     0x49
GROUPS          equ     0x4A
PROGRAMMING     equ     0x4B            ; nonzero once 0xCC came after the identification
KEY             equ     0x4C            ; the scrambling key of the row's address
; The EEPROM's high address byte, which the frames lack, is kept in EEADRH, and the previous
; frame's address in EEADR: a frame with a lower address starts the next 256 bytes.

        config  FOSC = HSHP, PLLCFG = OFF, PRICLKEN = ON, FCMEN = OFF, IESO = OFF
        config  PWRTEN = ON, BOREN = OFF, WDTEN = OFF, MCLRE = EXTMCLR, PBADEN = OFF
        config  LVP = OFF, XINST = OFF, STVREN = ON

; A chip fresh from the programmer starts in the bootloader, as the updater's jump makes it later.
        org     0x0000
        goto    BootEntry

; The tail block's last 8 bytes, erased: until a program's tail block is written, the hand-over
; runs through them (NOPs) back into the bootloader, which so listens until a program comes.
        org     TAIL_START
        dw      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF

BootEntry:
        movlb   0x0F
        clrf    ANSELC, BANKED          ; RC7 (RX) is a digital input
        movlw   BAUD_DIVISOR
        movwf   SPBRG1
        movlw   b'00100100'             ; TXEN, BRGH, asynchronous
        movwf   TXSTA1
        movlw   b'10010000'             ; SPEN, CREN
        movwf   RCSTA1
        movlw   b'10000111'             ; Timer0 on, 16-bit, instruction clock, 1:256
        movwf   T0CON
; No wake-up byte within the time: the program starts through the tail block, whose first
; instruction is its GOTO.
AwaitWake:
        movlw   -WAKE_STEPS
        rcall   ReceiveWithin
        bnc     TAIL_START
        rcall   IsWakeByte
        bnz     AwaitWake

; The identification and the release record, then frames until the next reset.
Identify:
        clrf    PROGRAMMING
        clrf    EEADRH
        clrf    EEADR
        movlw   low Identification
        movwf   TBLPTRL
        movlw   high Identification
        movwf   TBLPTRH
SendIdentification:
        tblrd*+
        movf    TABLAT, W
        rcall   Send
        movlw   low IdentificationEnd
        cpfseq  TBLPTRL
        bra     SendIdentification

CommandLoop:
        clrf    TBLPTRU                 ; reading a row back below address 0 wraps it
        rcall   ReceiveInGap
        bnc     CommandLoop
        movwf   FRAME
        movwf   SUM
        rcall   IsWakeByte
        bz      Identify
        xorlw   PROGRAM_MODE ^ WAKE_C6  ; IsWakeByte left the byte XOR 0xC6
        bnz     TakeFrame
        setf    PROGRAMMING
        bra     Acknowledge

; Before programming mode a frame is neither written nor answered.
TakeFrame:
        movf    PROGRAMMING, F
        bz      CommandLoop
        lfsr    FSR0, FRAME + 1
        movlw   3
        movwf   COUNT
        rcall   ReceiveBytes
        bnc     CommandLoop
        movf    FRAME_LENGTH, W
        sublw   ROW_BYTES
        bnc     Malformed
        incf    FRAME_LENGTH, W         ; the data and the checksum
        movwf   COUNT
        rcall   ReceiveBytes
        bnc     CommandLoop
        tstfsz  SUM
        bra     Refuse
        movlw   EEPROM_COMMAND
        cpfseq  FRAME
        bra     WriteRow

EepromFrame:
        decf    FRAME_LENGTH, W         ; 0x01
        iorwf   FRAME_DATA, W           ; 0x00
        bnz     Refuse
        movf    FRAME_ADDR_H, W
        cpfsgt  EEADR
        bra     SamePage
        incf    EEADRH, F
SamePage:
        movwf   EEADR
        movlw   EEPROM_PAGES
        cpfslt  EEADRH
        bra     Refuse
        movff   FRAME_ADDR_L, EEDATA
        movlw   b'00000100'             ; WREN, data EEPROM
        rcall   StartWrite
; The byte is not read back: gpsim reads every EEPROM address from its first 256 bytes.
EepromBusy:
        btfsc   EECON1, WR
        bra     EepromBusy
        bra     Acknowledge

; A frame longer than a row: what is left of it is let go by before it is refused.
Malformed:
        rcall   ReceiveInGap
        bc      Malformed
        bra     Refuse

; A whole row below the bootloader (the updater fills the last row of these chips), unscrambled
; with the key of its address as it goes into the latches; erased, written by groups of latches
; and read back.
WriteRow:
        movlw   low BOOT_START
        subwf   FRAME_ADDR_L, W
        movlw   high BOOT_START
        subwfb  FRAME_ADDR_H, W
        movlw   upper BOOT_START
        subwfb  FRAME, W
        bc      Refuse
        movlw   ROW_BYTES - 1
        andwf   FRAME_ADDR_L, W
        bnz     Refuse
        movlw   ROW_BYTES
        cpfseq  FRAME_LENGTH
        bra     Refuse

        movlw   SCRAMBLE_KEY
        addwf   FRAME_ADDR_L, W
        movwf   KEY
        movff   FRAME_ADDR_H, TBLPTRH
        movff   FRAME_ADDR_L, TBLPTRL
        movlw   b'10010100'             ; EEPGD, FREE, WREN
        rcall   StartWrite
        lfsr    FSR0, FRAME_DATA
        tblrd*-                         ; the latches are written with pre-increment
        movlw   ROW_BYTES / WRITE_GROUP
        movwf   GROUPS
WriteGroup:
        movlw   WRITE_GROUP
        movwf   COUNT
LoadLatch:
        movf    POSTINC0, W
        xorwf   KEY, W
        movwf   TABLAT
        tblwt+*
        decfsz  COUNT, F
        bra     LoadLatch
        movlw   b'10000100'             ; EEPGD, WREN
        rcall   StartWrite
        decfsz  GROUPS, F
        bra     WriteGroup

; Read back from the row's last byte, where the writing left the table pointer.
        movlw   ROW_BYTES
        movwf   COUNT
        movf    POSTDEC0, F
Verify:
        tblrd*-
        movf    TABLAT, W
        xorwf   KEY, W
        cpfseq  POSTDEC0
        bra     Refuse
        decfsz  COUNT, F
        bra     Verify

Acknowledge:
        movlw   ACK
        bra     Answer
Refuse:
        movlw   REFUSAL
Answer:
        rcall   Send
        bra     CommandLoop

; Starts the flash or EEPROM operation that W selects in EECON1. The CPU stalls through a flash
; erase or write, which is so done on return; an EEPROM write runs on beside the program.
StartWrite:
        movwf   EECON1
        movlw   0x55
        movwf   EECON2
        movlw   0xAA
        movwf   EECON2
        bsf     EECON1, WR
        nop
        bcf     EECON1, WREN
        return

; Z set when W is a wake-up byte.
IsWakeByte:
        xorlw   WAKE_C2
        bz      WakeByteFound
        xorlw   WAKE_C2 ^ WAKE_C5
        bz      WakeByteFound
        xorlw   WAKE_C5 ^ WAKE_C6
WakeByteFound:
Done:
        return

; COUNT bytes into FSR0, added to SUM; carry clear when the line went quiet first.
ReceiveBytes:
        rcall   ReceiveInGap
        bnc     Done
        movwf   POSTINC0
        addwf   SUM, F
        decfsz  COUNT, F
        bra     ReceiveBytes
        bsf     STATUS, C
        return

; The next received byte in W with carry set, or carry clear when the time (W: Timer0's high byte)
; ran out first. An overrun (bytes that came while a row was written) is cleared; its bytes are
; lost.
ReceiveInGap:
        movlw   -GAP_STEPS
ReceiveWithin:
        movwf   TMR0H
        clrf    TMR0L
        bcf     INTCON, TMR0IF
Receive:
        btfsc   RCSTA1, OERR
        bra     ClearOverrun
        btfsc   PIR1, RC1IF
        bra     Received
        btfss   INTCON, TMR0IF
        bra     Receive
        bcf     STATUS, C
        return
Received:
        movf    RCREG1, W
        bsf     STATUS, C
        return
ClearOverrun:
        bcf     RCSTA1, CREN
        bsf     RCSTA1, CREN
        bra     Receive

Send:
        btfss   PIR1, TX1IF
        bra     Send
        movwf   TXREG1
        return

; V, version, chip code, board, preparation, K; then the release record: R, its length, one
; ignored byte, the text (no skip range: the 8-bit updater has none), K. One db, an even number of
; bytes: gpasm pads every db to whole words.
RELEASE_LENGTH  equ     6
Identification:
        db      'V', VERSION, CHIP_CODE, PRINT_INDEX, PREPARATION, ACK, 'R', RELEASE_LENGTH, 0, "KST 18", ACK
IdentificationEnd:

        end
