// The frames of a programming run as pure functions: which image blocks go out, the bytes of the
// program, fix and EEPROM frames before their checksum, the checksums and the keyed jump.
#pragma once

#include <cstdint>
#include <vector>

// How the identified chip takes its image.
struct FrameGeometry {
  int32_t blockSize;       // image bytes per program frame
  int32_t addressUnit;     // image bytes per device address
  bool fillLastBlock;      // the last program frame is filled up to a whole block
  int32_t eraseBytes = 0;  // image bytes one flash erase clears; 0: one block
};

// One program frame's share of the image.
struct ProgramBlock {
  int32_t first;    // index of its first image byte
  int32_t count;    // image bytes it carries
  int32_t address;  // device address of its first byte
  int32_t next;     // device address right after it
  bool last;
  bool skipped;  // inside the bootloader's skip range: not sent
};

// Makes all bytes of a frame add up to 0 modulo 256.
uint8_t FrameChecksum(const uint8_t* bytes, int count);
// Appends the 16-bit sum (high byte first) of the count bytes; returns the new length.
int SumFrameTail(uint8_t* frame, int count);
int FrameHeaderLength(int32_t blockSize);

std::vector<ProgramBlock> PlanProgramBlocks(int32_t byteCount, const FrameGeometry& geometry,
                                            int32_t skipStart, int32_t skipLength);
// fill completes the last block of a chip that fills it (0xFF with the block's key); jump takes
// the place of the image's first bytes where the block holds them. The image is only read.
std::vector<uint8_t> ProgramFrameBytes(const uint8_t* image, const ProgramBlock& block,
                                       const FrameGeometry& geometry, uint8_t fill,
                                       const std::vector<uint8_t>& jump = {});
// The block at programEnd: erased flash ending in the tail bytes, all XOR key (0 when plain).
std::vector<uint8_t> FixFrameBytes(int32_t programEnd, int32_t blockSize, const uint8_t* tail,
                                   int32_t tailLength, uint8_t key);
std::vector<uint8_t> EepromFrameBytes(int32_t index, uint8_t value);
// The jump into the bootloader as it replaces the image's first bytes: XOR key (0 when plain).
std::vector<uint8_t> KeyedJump(const uint8_t* jumpBytes, int32_t jumpLength, uint8_t key);
