# The "updater" example build: its scrambling constant and the access string its devices expect.
set(KESTREL_SCRAMBLE_KEY 0x5A)
set(KESTREL_ACCESS_STRING "K7Q2M9P4TR8WZ1A")
