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

// The example builds' two images on the chips they are made for; below bootloader version 5 the
// 8-bit application area ends one block higher and the jump is the older GOTO. Inline, so that
// tables of other files may copy them while the program starts.
inline const Target Chip254{"motor2_24hj64.hex",
                            "motor2_24hj64_tail.hex",
                            2,
                            256,
                            0xA780,
                            {0x00, 0xA8, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},
                            false,
                            8};
inline const Target Chip72{"cannode_26k80.hex",
                           "cannode_26k80_tail.hex",
                           1,
                           64,
                           0xFE40,
                           {0x40, 0xEF, 0x7F, 0xF0},
                           true,
                           4};
inline const Target Chip72Old{"cannode_26k80.hex",
                              "cannode_26k80_tail.hex",
                              1,
                              64,
                              0xFEC0,
                              {0x80, 0xEF, 0x7F, 0xF0},
                              true,
                              4};

// kestrel-device options for the identifications under which the example images suit their devices.
using DeviceArgs = std::vector<std::string>;
inline const DeviceArgs Device254{"--chip",  "254", "--version", "9",
                                  "--print", "16",  "--prep",    "0x11"};
inline const DeviceArgs Device72{"--chip",  "72", "--version", "5",
                                 "--print", "5",  "--prep",    "0x84"};

struct SkipRange {
  int32_t start = 0;
  int32_t length = 0;
};

Memory ReadHexMemory(const std::string& path);
Memory ExpectedFlash(const std::string& dataFolder, const Target& target, SkipRange skip = {});
Memory ExpectedEeprom(const std::string& dataFolder, const Target& target);
// Empty when equal, else where and how they first differ.
std::string MemoryDifference(const Memory& actual, const Memory& expected);
