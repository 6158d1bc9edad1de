// What a simulated device must hold after a successful run, worked out from the firmware HEX files
// the build carries and from where the engine puts its own bytes: the jump, the skipped blocks,
// the filled last block and the fix block with the tail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Byte i of a memory, or -1 where nothing was written.
using Memory = std::vector<int16_t>;

// A firmware image of images/data/ on a chip whose bootloader has one version class.
struct Target {
  const char* firmwareHex;
  const char* tailHex;
  int addressUnit;
  int blockSize;
  int32_t programEnd;  // device address of the fix block
  std::vector<uint8_t> jump;
  bool fillLastBlock;
  int keptTailBytes;  // the run clears the tail bytes after these
};

struct SkipRange {
  int32_t start = 0;
  int32_t length = 0;
};

Memory ReadHexMemory(const std::string& path);
Memory ExpectedFlash(const std::string& dataFolder, const Target& target, SkipRange skip = {});
Memory ExpectedEeprom(const std::string& dataFolder, const Target& target);
// Empty when equal, else where and how they first differ.
std::string MemoryDifference(const Memory& actual, const Memory& expected);
