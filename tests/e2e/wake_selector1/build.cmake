# A test build whose Loader identity names wake-up selector 1; it carries one small image.
set(KESTREL_SCRAMBLE_KEY 0x3C)
set(KESTREL_ACCESS_STRING "W1S7V2D9L4K8M1Q")
