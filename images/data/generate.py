#!/usr/bin/env python3
"""Makes the example firmware images of the example builds as Intel HEX files, always the same.

The bytes are plain; kestrel-image scrambles them at build time. Run from any folder:
    python3 images/data/generate.py
"""

import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
RECORD_BYTES = 16


def record(record_type, address, data):
    fields = [len(data), (address >> 8) & 0xFF, address & 0xFF, record_type] + list(data)
    checksum = (-sum(fields)) & 0xFF
    return ":" + "".join("%02X" % b for b in fields + [checksum])


def write_hex(name, regions):
    """regions: (start address, bytes) pairs, written in order with linear address records."""
    lines = []
    upper = None
    for start, data in regions:
        for offset in range(0, len(data), RECORD_BYTES):
            address = start + offset
            if address >> 16 != upper:
                upper = address >> 16
                lines.append(record(0x04, 0, [upper >> 8, upper & 0xFF]))
            lines.append(record(0x00, address & 0xFFFF, data[offset:offset + RECORD_BYTES]))
    lines.append(record(0x01, 0, []))
    with open(os.path.join(HERE, name), "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def pic24_word(rng):
    """One 24-bit instruction from a few common dsPIC33 / PIC24 forms."""
    form = rng.random()
    if form < 0.30:
        return 0x200000 | rng.getrandbits(20)                # MOV #lit16, Wn
    if form < 0.50:
        return 0x780000 | rng.getrandbits(15)                # MOV Ws, Wd
    if form < 0.65:
        return 0x400000 | rng.getrandbits(19)                # ADD
    if form < 0.75:
        return 0x370000 | rng.getrandbits(8)                 # BRA
    if form < 0.85:
        return 0x880000 | rng.getrandbits(19)                # MOV Wn, f
    if form < 0.93:
        return 0xA80000 | rng.getrandbits(16)                # BSET f
    return 0x060000 if form < 0.97 else 0x000000             # RETURN, NOP


def pic24_image(rng):
    """34500 bytes: 8625 instruction words of 4 bytes, the fourth byte 0."""
    words = [0x040200, 0x000000]                              # GOTO 0x200, replaced at update
    words += [0x000300] * 126                                 # interrupt vectors to the default ISR
    words += [0x000300] * 128                                 # alternate vector table
    words.append(0x001100 | 16)                               # board 16, preparation 0x11
    while len(words) < 34500 // 4:
        words.append(pic24_word(rng))
    data = []
    for w in words:
        data += [w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF, 0]
    return data


def pic18_word(rng):
    """One 16-bit instruction from a few common PIC18 forms."""
    form = rng.random()
    if form < 0.30:
        return 0x0E00 | rng.getrandbits(8)                   # MOVLW
    if form < 0.55:
        return 0x6E00 | rng.getrandbits(9)                   # MOVWF
    if form < 0.70:
        return 0x5000 | rng.getrandbits(10)                  # MOVF
    if form < 0.80:
        return 0xD000 | rng.getrandbits(11)                  # BRA
    if form < 0.90:
        return 0x8000 | rng.getrandbits(12)                  # BSF
    return 0x0012 if form < 0.96 else 0x0000                 # RETURN, NOP


def pic18_image(rng):
    """10369 bytes: vectors, the board codes at 14 and 15, code, then the identity text."""
    words = [0xEF10, 0xF000]                                  # GOTO 0x20, replaced at update
    words += [0x0000, 0x0000]
    words += [0xEF80, 0xF001, 0x0000]                         # 0x08: high-priority interrupt vector
    data = []
    for w in words:
        data += [w & 0xFF, w >> 8]
    data += [5, 0x84]                                         # board 5, preparation 0x84
    data += [0x00] * 8
    data += [0xC0, 0xEF, 0x01, 0xF0]                          # 0x18: low-priority interrupt vector
    text = b"DRV MX 03.01.00.12\0KST CB 02.07.01.05\0VLR TQ 01.04.02.07\0"
    while len(data) < 10369 - len(text):
        w = pic18_word(rng)
        data += [w & 0xFF, w >> 8]
    data = data[:10369 - len(text)] + list(text)
    return data


def eeprom_image(rng):
    """1024 bytes of settings: a header, calibration values, then erased cells."""
    data = [0x4B, 0x53, 0x01, 0x05, 0x00, 0x19, 0x03, 0xE8]
    data += [rng.getrandbits(8) for _ in range(120)]
    return data + [0xFF] * (1024 - len(data))


def main():
    rng = random.Random(20210719)
    write_hex("motor2_24hj64.hex", [(0, pic24_image(rng))])
    write_hex("motor2_24hj64_tail.hex", [(0, [0x03, 0x01, 0x00, 0x0C, 0x5E, 0x21, 0xA5, 0x5A])])
    write_hex("cannode_26k80.hex", [(0, pic18_image(rng)), (0xF00000, eeprom_image(rng))])
    write_hex("cannode_26k80_tail.hex", [(0, [0x01, 0x04, 0x02, 0x07, 0x9B, 0x3D, 0xA5, 0x5A])])


if __name__ == "__main__":
    main()
