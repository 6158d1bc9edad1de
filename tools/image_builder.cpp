// Maps Intel HEX data onto a carried image's program, EEPROM and tail regions, then scrambles the
// program bytes frame by frame as the programming run expects them.
#include "tools/image_builder.h"

#include <set>
#include <span>

#include "images/chip_layout.h"
#include "images/scramble_key.h"
#include "tools/input_error.h"
#include "tools/intel_hex.h"

namespace {

// Memory that compiler output carries but the bootloader cannot write (the device programmer
// does): its bytes are left out of the image with a warning, in HEX byte addresses.
struct UnwrittenSpace {
  const char* name;
  uint64_t first;
  uint64_t last;
};

// PIC18: the eight ID location bytes and the configuration bytes CONFIG1L to CONFIG7H.
constexpr UnwrittenSpace Pic18Unwritten[] = {
    {"ID locations", 0x200000, 0x200007},
    {"configuration words", 0x300000, 0x30000D},
};
// PIC24H / dsPIC33F: the configuration words FBS to FUID3 at program-counter addresses 0xF80000 to
// 0xF80017.
constexpr UnwrittenSpace Pic24Unwritten[] = {
    {"configuration words", 0x1F00000, 0x1F0002F},
};

// Where a family's HEX files put its memories, in HEX byte addresses.
struct FamilyMemory {
  const char* name;
  uint64_t programSpace;
  uint64_t eepromBase;
  uint64_t eepromSize;  // 0: the family's files carry no EEPROM
  bool zeroFourthByte;  // each 24-bit instruction word takes 4 bytes, the fourth one 0
  std::span<const UnwrittenSpace> unwritten;
};

// PIC18 files hold program memory from 0 (2 MB address space) and data EEPROM from 0xF00000 (1 KB
// at most on the supported chips). PIC24 / dsPIC33 files hold program memory at twice the
// program-counter address, 4 bytes per instruction word.
constexpr FamilyMemory Pic18Memory = {
    "8-bit (PIC18)", 0x200000, 0xF00000, 1024, false, Pic18Unwritten,
};
constexpr FamilyMemory Pic24Memory = {
    "16-bit (PIC24, dsPIC33)", 0x1000000, 0, 0, true, Pic24Unwritten,
};

const FamilyMemory& MemoryOf(ChipFamily family) {
  return family == ChipFamily::Pic24 ? Pic24Memory : Pic18Memory;
}

// HEX bytes the chip's application may fill: the whole flash of an 8-bit chip (the programming run
// cuts an 8-bit image at the end of its application area), the application area of a 16-bit one,
// which ends one block below the bootloader entry (a longer 16-bit image is refused as too big).
uint64_t ProgramLimit(const ChipInfo& chip) {
  if (chip.family == ChipFamily::Pic18) return chip.flashSize;
  return static_cast<uint64_t>(ProgramEnd(chip)) * FamilyFacts(chip.family).addressUnit;
}

// Bytes of one region as the HEX file sets them; unset bytes read as erased flash.
class Region {
 public:
  explicit Region(bool zeroFourthByte = false) : zeroFourthByte_(zeroFourthByte) {}

  bool Put(uint64_t index, uint8_t value) {
    while (bytes_.size() <= index) {
      bytes_.push_back(zeroFourthByte_ && bytes_.size() % 4 == 3 ? 0x00 : 0xFF);
      set_.push_back(false);
    }
    if (set_[index]) return false;
    bytes_[index] = value;
    set_[index] = true;
    return true;
  }

  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  bool zeroFourthByte_;
  std::vector<uint8_t> bytes_;
  std::vector<bool> set_;
};

// The addresses a file gives in each of its family's unwritten spaces.
class LeftOut {
 public:
  explicit LeftOut(std::span<const UnwrittenSpace> spaces)
      : spaces_(spaces), addresses_(spaces.size()) {}

  bool Holds(uint64_t address) const { return Space(address) < spaces_.size(); }

  // False for an address given before.
  bool Put(uint64_t address) { return addresses_[Space(address)].insert(address).second; }

  // "<file>: ID locations 0x200000-0x200007 and configuration words 0x300000-0x30000D left out:
  // ...", the ranges being those the file gave; empty when it gave none.
  std::string Warning(const std::string& path) const {
    std::vector<std::string> parts;
    for (size_t i = 0; i < spaces_.size(); ++i) {
      const std::set<uint64_t>& given = addresses_[i];
      if (given.empty()) continue;
      std::string range = Hex(static_cast<uint32_t>(*given.begin()));
      if (given.size() > 1) range.append("-").append(Hex(static_cast<uint32_t>(*given.rbegin())));
      parts.push_back(std::string(spaces_[i].name) + " " + range);
    }
    if (parts.empty()) return "";
    std::string text = path + ": ";
    for (size_t i = 0; i < parts.size(); ++i) {
      text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    return text + " left out: the bootloader does not write them";
  }

 private:
  // The index of the space holding the address, or the number of spaces.
  size_t Space(uint64_t address) const {
    size_t i = 0;
    while (i < spaces_.size() && (address < spaces_[i].first || address > spaces_[i].last)) ++i;
    return i;
  }

  std::span<const UnwrittenSpace> spaces_;
  std::vector<std::set<uint64_t>> addresses_;
};

// Returns the warning about the bytes left out.
std::string MapFirmware(const HexFile& hex, const ChipInfo& chip, Region& program, Region& eeprom) {
  const FamilyMemory& memory = MemoryOf(chip.family);
  const uint64_t limit = ProgramLimit(chip);
  LeftOut leftOut(memory.unwritten);
  for (const HexData& run : hex.data) {
    const auto fail = [&](const std::string& what) { throw InputError(hex.path, run.line, what); };
    for (size_t i = 0; i < run.bytes.size(); ++i) {
      const uint64_t address = run.address + i;
      const uint8_t value = run.bytes[i];
      bool fresh = true;
      if (address >= memory.eepromBase && address < memory.eepromBase + memory.eepromSize) {
        fresh = eeprom.Put(address - memory.eepromBase, value);
      } else if (address < limit) {
        if (memory.zeroFourthByte && address % 4 == 3 && value != 0) {
          fail("byte " + Hex(value) + " at " + Hex(address) +
               " must be 0: it is the fourth byte of an instruction word");
        }
        fresh = program.Put(address, value);
      } else if (leftOut.Holds(address)) {
        fresh = leftOut.Put(address);
      } else if (address < memory.programSpace) {
        fail("image larger than the chip: address " + Hex(address) + " lies beyond the " +
             Hex(limit) + " program bytes of chip " + std::to_string(chip.chipCode));
      } else {
        fail("address " + Hex(address) + " lies outside the memory of the " + memory.name +
             " family");
      }
      if (!fresh) fail("address " + Hex(address) + " is given a second time");
    }
  }
  if (program.Bytes().empty()) throw InputError(hex.path, hex.endLine, "holds no program data");
  return leftOut.Warning(hex.path);
}

std::vector<uint8_t> ReadTail(const std::string& path, const std::string& namedAt,
                              const ChipInfo& chip) {
  const HexFile hex = ReadIntelHex(path, namedAt);
  Region tail;
  for (const HexData& run : hex.data) {
    for (size_t i = 0; i < run.bytes.size(); ++i) {
      const uint64_t address = run.address + i;
      if (address >= static_cast<uint64_t>(chip.blockSize)) {
        throw InputError(
            path, run.line,
            "the tail block must fit in one frame of " + std::to_string(chip.blockSize) + " bytes");
      }
      if (!tail.Put(address, run.bytes[i])) {
        throw InputError(path, run.line, "address " + Hex(address) + " is given a second time");
      }
    }
  }
  if (tail.Bytes().empty()) throw InputError(path, hex.endLine, "holds no tail bytes");
  return tail.Bytes();
}

// Every byte takes the key of the device address at which its frame starts, so the bootloader
// unscrambles a whole frame with one key.
void Scramble(std::vector<uint8_t>& program, const ChipInfo& chip, uint8_t constant) {
  const size_t block = chip.blockSize;
  const size_t unit = FamilyFacts(chip.family).addressUnit;
  for (size_t i = 0; i < program.size(); ++i) {
    const size_t frameAddress = i / block * block / unit;
    program[i] ^= ScrambleKeyWith(constant, static_cast<uint8_t>(frameAddress));
  }
}

}  // namespace

BuiltImage BuildImage(const ManifestEntry& entry, uint8_t scrambleConstant) {
  BuiltImage image{entry.row, entry.column, {0xFF}, {0xFF}, entry.eeprom ? 1 : 0, {0xFF}, 0, 0, 0,
                   ""};
  if (entry.placeholder) return image;

  const ChipInfo& chip = *FindChip(entry.chipCode);  // the manifest reader checked the code
  Region program(MemoryOf(chip.family).zeroFourthByte);
  Region eeprom;
  image.warning = MapFirmware(ReadIntelHex(entry.programHex, entry.namedAt), chip, program, eeprom);
  image.program = program.Bytes();
  image.eepromCount = static_cast<int32_t>(eeprom.Bytes().size());
  if (image.eepromCount > 0) image.eeprom = eeprom.Bytes();
  image.tail = ReadTail(entry.tailHex, entry.namedAt, chip);

  if (entry.plain) {
    // The programming run takes a plain image's codes from its record, not from its bytes.
    const size_t codes = FamilyFacts(chip.family).imageCodesOffset;
    image.plain = 1;
    if (image.program.size() > codes + 1) {
      image.printIndex = image.program[codes];
      image.preparationCode = image.program[codes + 1];
    }
  } else {
    Scramble(image.program, chip, scrambleConstant);
  }
  return image;
}
