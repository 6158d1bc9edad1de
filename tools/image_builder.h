// Turns one manifest entry and its HEX files into the byte regions of a carried image: mapped by
// the chip's family, checked against the chip's memory and scrambled with the build's constant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/image_manifest.h"

struct BuiltImage {
  uint8_t row;
  uint8_t column;
  std::vector<uint8_t> program;  // never empty
  std::vector<uint8_t> eeprom;   // never empty, also when eepromCount is 0
  int32_t eepromCount;
  std::vector<uint8_t> tail;
  int8_t plain;
  uint8_t printIndex;
  uint8_t preparationCode;
  // The board index and preparation code the programming run reads for this image.
  uint8_t boardIndex;
  uint8_t boardPreparation;
  std::string warning;  // what the firmware file holds that the image leaves out; empty for nothing
};

// Throws InputError naming the file and line at fault. ID locations and configuration words, which
// the bootloader cannot write, are left out and named in the image's warning.
BuiltImage BuildImage(const ManifestEntry& entry, uint8_t scrambleConstant);
