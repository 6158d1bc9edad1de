# A test build that carries one PIC18F2580 image linked below the application end, as a maker
# builds it with the bootloader's area reserved.
set(KESTREL_SCRAMBLE_KEY 0x3C)
set(KESTREL_ACCESS_STRING "R3S7V2D9L4K8M1Q")
