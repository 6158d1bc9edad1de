# The test build "simchip": a scrambling constant of its own, so that the simulated chip's
# bootloader is assembled for it and not only for the example builds'.
set(KESTREL_SCRAMBLE_KEY 0x3C)
set(KESTREL_ACCESS_STRING "S1M4C7H2P9Q3R8T")
