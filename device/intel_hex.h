// Intel HEX text of a memory image in which some bytes were never written: data records of up
// to 16 bytes for the written runs, extended linear address records above 64 KiB, end record.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

// image[i] is the byte at address i, or -1 where nothing was written.
void WriteIntelHex(std::ostream& out, const std::vector<int16_t>& image);
