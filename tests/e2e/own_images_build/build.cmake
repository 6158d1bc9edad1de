# A test build with firmware of its own: its scrambling constant and access string differ from the
# example builds' as well.
set(KESTREL_SCRAMBLE_KEY 0x96)
set(KESTREL_ACCESS_STRING "P5N8C2J6W3H9T4B")
