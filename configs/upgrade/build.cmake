# The "upgrade" example build: its scrambling constant and the access string its devices expect.
set(KESTREL_SCRAMBLE_KEY 0x3C)
set(KESTREL_ACCESS_STRING "D4R8V2N6X1M7Q3E")
