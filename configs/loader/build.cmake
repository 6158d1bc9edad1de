# The "loader" example build: its scrambling constant and the access string its devices expect.
set(KESTREL_SCRAMBLE_KEY 0xA7)
set(KESTREL_ACCESS_STRING "V9L3R5T1Q8K2W6Y")
