// Expected device memories of the end-to-end runs.
#include "expected_memory.h"

#include <algorithm>
#include <cstdio>

#include "tools/intel_hex.h"

namespace {

// PIC18 HEX files carry the data EEPROM from this address on.
constexpr uint32_t EepromBase = 0xF00000;

// Where a HEX file's program memory ends: beyond it lie the ID locations and configuration words
// (8-bit) and the data EEPROM, which the bootloader does not write into flash.
uint32_t ProgramSpace(const Target& target) {
  constexpr uint32_t Pic18ProgramSpace = 0x200000;
  return target.addressUnit == 1 ? Pic18ProgramSpace : EepromBase;
}

void Put(Memory& memory, size_t index, uint8_t value) {
  if (memory.size() <= index) memory.resize(index + 1, -1);
  memory[index] = value;
}

void Trim(Memory& memory) {
  while (!memory.empty() && memory.back() < 0) memory.pop_back();
}

// The carried image: every byte up to the last one the firmware sets, gaps as erased flash (the
// fourth byte of a 16-bit instruction word is always 0).
std::vector<uint8_t> ProgramImage(const std::string& path, const Target& target) {
  Memory firmware;
  for (const HexData& run : ReadIntelHex(path).data) {
    for (size_t i = 0; i < run.bytes.size(); ++i) {
      if (run.address + i < ProgramSpace(target)) Put(firmware, run.address + i, run.bytes[i]);
    }
  }
  Trim(firmware);
  std::vector<uint8_t> image(firmware.size());
  for (size_t i = 0; i < image.size(); ++i) {
    bool fourthByte = target.addressUnit == 2 && i % 4 == 3;
    image[i] = firmware[i] >= 0 ? firmware[i] : (fourthByte ? 0x00 : 0xFF);
  }
  return image;
}

}  // namespace

Memory ReadHexMemory(const std::string& path) {
  Memory memory;
  for (const HexData& run : ReadIntelHex(path).data) {
    for (size_t i = 0; i < run.bytes.size(); ++i) Put(memory, run.address + i, run.bytes[i]);
  }
  return memory;
}

Memory ExpectedFlash(const std::string& dataFolder, const Target& target, SkipRange skip) {
  std::vector<uint8_t> image = ProgramImage(dataFolder + "/" + target.firmwareHex, target);
  std::copy(target.jump.begin(), target.jump.end(), image.begin());
  Memory flash(image.begin(), image.end());
  size_t block = target.blockSize;
  if (target.fillLastBlock) flash.resize((flash.size() + block - 1) / block * block, 0xFF);
  for (size_t first = 0; first + block < image.size(); first += block) {
    int32_t next = static_cast<int32_t>((first + block) / target.addressUnit);
    if (skip.start != 0 && next >= skip.start && next <= skip.start + skip.length) {
      std::fill(flash.begin() + first, flash.begin() + first + block, -1);
    }
  }
  Memory tail = ReadHexMemory(dataFolder + "/" + target.tailHex);
  for (size_t i = 0; i < tail.size(); ++i) {
    if (tail[i] < 0) tail[i] = 0xFF;
    if (i >= static_cast<size_t>(target.keptTailBytes)) tail[i] = 0;
  }
  size_t fix = static_cast<size_t>(target.programEnd) * target.addressUnit;
  for (size_t i = 0; i < block; ++i) Put(flash, fix + i, 0xFF);
  for (size_t i = 0; i < tail.size(); ++i) Put(flash, fix + block - tail.size() + i, tail[i]);
  return flash;
}

Memory ExpectedEeprom(const std::string& dataFolder, const Target& target) {
  Memory eeprom;
  for (const HexData& run : ReadIntelHex(dataFolder + "/" + target.firmwareHex).data) {
    for (size_t i = 0; i < run.bytes.size(); ++i) {
      if (run.address + i >= EepromBase) Put(eeprom, run.address + i - EepromBase, run.bytes[i]);
    }
  }
  return eeprom;
}

std::string MemoryDifference(const Memory& actual, const Memory& expected) {
  Memory a = actual, e = expected;
  Trim(a);
  Trim(e);
  for (size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
    int have = i < a.size() ? a[i] : -1;
    int want = i < e.size() ? e[i] : -1;
    if (have != want) {
      char text[96];
      std::snprintf(text, sizeof text, "byte 0x%zx is %d, expected %d (sizes %zu and %zu)", i, have,
                    want, a.size(), e.size());
      return text;
    }
  }
  return "";
}
