// Maps Intel HEX data onto a carried image's program, EEPROM and tail regions, then scrambles the
// program bytes frame by frame as the programming run expects them.
#include "tools/image_builder.h"

#include <algorithm>
#include <map>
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

constexpr const char* ConfigurationWords = "configuration words";

// PIC18: the eight ID location bytes and the configuration bytes CONFIG1L to CONFIG7H.
constexpr UnwrittenSpace Pic18Unwritten[] = {
    {"ID locations", 0x200000, 0x200007},
    {ConfigurationWords, 0x300000, 0x30000D},
};
// PIC24H / dsPIC33F: the configuration words FBS to FUID3 at program-counter addresses 0xF80000 to
// 0xF80017.
constexpr UnwrittenSpace Pic24Unwritten[] = {
    {ConfigurationWords, 0x1F00000, 0x1F0002F},
};

// Where a family's HEX files put its memories, in HEX byte addresses.
struct FamilyMemory {
  const char* name;
  uint64_t programSpace;
  uint64_t eepromBase;
  uint64_t eepromSpace;  // 0: the family's files carry no EEPROM
  bool zeroFourthByte;   // each 24-bit instruction word takes 4 bytes, the fourth one 0
  std::span<const UnwrittenSpace> unwritten;
  uint64_t idSpaceEnd;  // ID locations of other chips of the family reach up to here
};

// PIC18 files hold program memory from 0 (2 MB address space) and data EEPROM from 0xF00000 (1 KB
// at most on the supported chips). PIC24 / dsPIC33 files hold program memory at twice the
// program-counter address, 4 bytes per instruction word.
constexpr FamilyMemory Pic18Memory = {
    "8-bit (PIC18)", 0x200000, 0xF00000, 1024, false, Pic18Unwritten, 0x200040,
};
constexpr FamilyMemory Pic24Memory = {
    "16-bit (PIC24, dsPIC33)", 0x1000000, 0, 0, true, Pic24Unwritten, 0,
};

const FamilyMemory& MemoryOf(ChipFamily family) {
  return family == ChipFamily::Pic24 ? Pic24Memory : Pic18Memory;
}

// PIC24F J-parts, dsPIC33E and dsPIC33CK keep their configuration words in the last instruction
// words of their flash, whose end is a multiple of 0x400 program-counter addresses; on the
// supported 16-bit chips those addresses lie at or above the bootloader's entry.
constexpr uint32_t FlashEndMultiple = 0x400;
constexpr uint32_t FlashConfigurationReach = 0x100;

// Bytes per address unit and per instruction word of the family's HEX files.
uint64_t UnitOf(const ChipInfo& chip) {
  return FamilyFacts(chip.family).addressUnit;
}
uint64_t WordBytes(const ChipInfo& chip) {
  return MemoryOf(chip.family).zeroFourthByte ? 4 : 1;
}

// The first HEX byte the application may not fill: the end of the application area under the
// newest bootloaders, which keep the most flash for themselves. The programming run cuts an 8-bit
// image there, so nothing but erased flash may lie above it.
uint64_t ApplicationEnd(const ChipInfo& chip, uint8_t bootloaderVersion = NewLayoutVersion) {
  return static_cast<uint64_t>(ProgramEnd(chip, bootloaderVersion)) * UnitOf(chip);
}

// "0x7FD4", or for the 16-bit family "0x14F00 (program counter 0xA780)".
std::string AddressText(const ChipInfo& chip, uint64_t address) {
  std::string text = Hex(static_cast<uint32_t>(address));
  if (UnitOf(chip) > 1) text += " (program counter " + Hex(address / UnitOf(chip)) + ")";
  return text;
}

// Where the application ends under each bootloader generation, and what the maker links instead.
std::string ApplicationEndAdvice(const ChipInfo& chip) {
  const uint64_t newest = ApplicationEnd(chip);
  const uint64_t oldest = ApplicationEnd(chip, NewLayoutVersion - 1);
  std::string text = "the application ends at " + AddressText(chip, oldest);
  text += oldest == newest
              ? " under every bootloader version"
              : " under bootloaders below version " + std::to_string(NewLayoutVersion) +
                    " and at " + AddressText(chip, newest) + " from version " +
                    std::to_string(NewLayoutVersion) + " on";
  const uint64_t unit = UnitOf(chip);
  text += "; reserve program memory from " + Hex(newest / unit);
  if (chip.family == ChipFamily::Pic18) {
    text += " to " + Hex(static_cast<uint32_t>(chip.flashSize - chip.flashConfigBytes - 1));
  } else {
    text += " on";
  }
  return text + " for the bootloader when linking, so that the program lies below it";
}

// An address that holds configuration words of a 16-bit part that keeps them in its flash.
bool InFlashConfiguration(const ChipInfo& chip, uint64_t address) {
  if (chip.family != ChipFamily::Pic24) return false;
  const uint64_t counter = address / UnitOf(chip);
  return counter >= static_cast<uint64_t>(chip.bootloaderEntry) &&
         counter % FlashEndMultiple >= FlashEndMultiple - FlashConfigurationReach;
}

// Bytes of one region as the HEX file sets them; unset bytes read as erased flash.
class Region {
 public:
  explicit Region(bool zeroFourthByte = false) : zeroFourthByte_(zeroFourthByte) {}

  bool Put(uint64_t index, uint8_t value) {
    while (bytes_.size() <= index) {
      bytes_.push_back(Erased(bytes_.size()));
      set_.push_back(false);
    }
    if (set_[index]) return false;
    bytes_[index] = value;
    set_[index] = true;
    return true;
  }

  uint8_t Erased(uint64_t index) const { return zeroFourthByte_ && index % 4 == 3 ? 0x00 : 0xFF; }

  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  bool zeroFourthByte_;
  std::vector<uint8_t> bytes_;
  std::vector<bool> set_;
};

// The addresses a file gives in each of the chip's unwritten spaces.
class LeftOut {
 public:
  explicit LeftOut(const ChipInfo& chip) : chip_(chip) {
    for (const UnwrittenSpace& space : MemoryOf(chip.family).unwritten) spaces_.push_back(space);
    if (chip.flashConfigBytes > 0) {
      spaces_.push_back({ConfigurationWords,
                         static_cast<uint64_t>(chip.flashSize - chip.flashConfigBytes),
                         static_cast<uint64_t>(chip.flashSize - 1)});
    }
  }

  bool Holds(uint64_t address) const { return Space(address) != nullptr; }

  // False for an address given before.
  bool Put(uint64_t address) { return given_[Space(address)->name].insert(address).second; }

  // "<file>: ID locations 0x200000-0x200007 and configuration words 0x300000-0x300003, 0x300005
  // left out: ...", naming the runs of addresses the file gave (16-bit files: runs of instruction
  // words, with their program-counter addresses); empty when it gave none.
  std::string Warning(const std::string& path) const {
    std::vector<std::string> parts;
    std::vector<std::string> named;
    for (const UnwrittenSpace& space : spaces_) {
      const auto found = given_.find(space.name);
      if (found == given_.end() ||
          std::find(named.begin(), named.end(), space.name) != named.end()) {
        continue;
      }
      named.push_back(space.name);
      parts.push_back(std::string(space.name) + " " + Runs(found->second));
    }
    if (parts.empty()) return "";
    std::string text = path + ": ";
    for (size_t i = 0; i < parts.size(); ++i) {
      text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    return text + " left out: the bootloader does not write them";
  }

 private:
  const UnwrittenSpace* Space(uint64_t address) const {
    for (const UnwrittenSpace& space : spaces_) {
      if (address >= space.first && address <= space.last) return &space;
    }
    return nullptr;
  }

  // "0x300001-0x300003, 0x300005"; 16-bit: "0x1F00000-0x1F00005 (program counter
  // 0xF80000-0xF80002)".
  std::string Runs(const std::set<uint64_t>& addresses) const {
    const uint64_t word = WordBytes(chip_);
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    for (uint64_t address : addresses) {
      if (!runs.empty() && address / word <= runs.back().second / word + 1) {
        runs.back().second = address;
      } else {
        runs.emplace_back(address, address);
      }
    }
    const auto list = [&](uint64_t divisor) {
      std::string text;
      for (const auto& [first, last] : runs) {
        if (!text.empty()) text += ", ";
        text += Hex(static_cast<uint32_t>(first / divisor));
        if (first / divisor == last / divisor) continue;
        text += '-';
        text += Hex(static_cast<uint32_t>(last / divisor));
      }
      return text;
    };
    std::string text = list(1);
    if (UnitOf(chip_) > 1) {
      text += " (program counter ";
      text += list(UnitOf(chip_));
      text += ')';
    }
    return text;
  }

  const ChipInfo& chip_;
  std::vector<UnwrittenSpace> spaces_;
  std::map<std::string, std::set<uint64_t>> given_;
};

// What the file's byte at an address outside the application area and the unwritten spaces is:
// the message that refuses it, or empty for erased flash in the bootloader's area, which the image
// leaves out (full-memory exports fill the whole flash).
std::string Refusal(const ChipInfo& chip, const Region& program, uint64_t address, uint8_t value) {
  const FamilyMemory& memory = MemoryOf(chip.family);
  const std::string chipName = "chip " + std::to_string(chip.chipCode);
  const bool inFlash =
      chip.family == ChipFamily::Pic24 || address < static_cast<uint64_t>(chip.flashSize);
  if (address < memory.programSpace && inFlash && value == program.Erased(address)) return "";
  if (address < memory.programSpace && InFlashConfiguration(chip, address)) {
    return "address " + AddressText(chip, address) +
           " holds configuration words of a part that keeps them at the end of its flash "
           "(PIC24F J-parts, dsPIC33E, dsPIC33CK): the file was built for another chip; build it "
           "for " +
           chipName + ", whose configuration words lie at program counter 0xF80000";
  }
  if (address < memory.programSpace && inFlash) {
    return "program byte " + Hex(value) + " at " + AddressText(chip, address) +
           (chip.family == ChipFamily::Pic18 ? " lies in the bootloader's area of "
                                             : " lies beyond the application area of ") +
           chipName + ": " + ApplicationEndAdvice(chip);
  }
  if (address < memory.programSpace) {
    return "image larger than the chip: address " + Hex(static_cast<uint32_t>(address)) +
           " lies beyond the " + Hex(static_cast<uint32_t>(chip.flashSize)) +
           " bytes of flash of " + chipName;
  }
  std::string text = "address " + Hex(static_cast<uint32_t>(address)) +
                     " lies outside the memory of the " + memory.name + " family";
  if (address < memory.idSpaceEnd) {
    text += ": the ID locations of the supported chips end at " +
            Hex(static_cast<uint32_t>(memory.unwritten.front().last)) +
            " (the file was built for a chip with more of them)";
  }
  return text;
}

// A data EEPROM byte beyond the chip's EEPROM, which the programming run would write over its
// first bytes.
std::string EepromRefusal(const ChipInfo& chip, uint64_t address) {
  const std::string chipName = "chip " + std::to_string(chip.chipCode);
  if (chip.eepromSize == 0) {
    return "data EEPROM byte at " + Hex(static_cast<uint32_t>(address)) + ": " + chipName +
           " has no data EEPROM";
  }
  return "data EEPROM byte at " + Hex(static_cast<uint32_t>(address)) + " lies beyond the " +
         std::to_string(chip.eepromSize) + " bytes of data EEPROM of " + chipName;
}

// Returns the warning about the bytes left out.
std::string MapFirmware(const HexFile& hex, const ChipInfo& chip, Region& program, Region& eeprom) {
  const FamilyMemory& memory = MemoryOf(chip.family);
  const uint64_t applicationEnd = ApplicationEnd(chip);
  LeftOut leftOut(chip);
  for (const HexData& run : hex.data) {
    const auto fail = [&](const std::string& what) { throw InputError(hex.path, run.line, what); };
    for (size_t i = 0; i < run.bytes.size(); ++i) {
      const uint64_t address = run.address + i;
      const uint8_t value = run.bytes[i];
      bool fresh = true;
      if (address >= memory.eepromBase && address < memory.eepromBase + memory.eepromSpace) {
        const uint64_t offset = address - memory.eepromBase;
        if (offset >= static_cast<uint64_t>(chip.eepromSize)) fail(EepromRefusal(chip, address));
        fresh = eeprom.Put(offset, value);
      } else if (address < applicationEnd) {
        if (memory.zeroFourthByte && address % 4 == 3 && value != 0) {
          fail("byte " + Hex(value) + " at " + Hex(static_cast<uint32_t>(address)) +
               " must be 0: it is the fourth byte of an instruction word");
        }
        fresh = program.Put(address, value);
      } else if (leftOut.Holds(address)) {
        fresh = leftOut.Put(address);
      } else if (const std::string refusal = Refusal(chip, program, address, value);
                 !refusal.empty()) {
        fail(refusal);
      }
      if (!fresh)
        fail("address " + Hex(static_cast<uint32_t>(address)) + " is given a second time");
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
  BuiltImage image{
      entry.row, entry.column, {0xFF}, {0xFF}, entry.eeprom ? 1 : 0, {0xFF}, 0, 0, 0, 0, 0, ""};
  if (entry.placeholder) return image;

  const ChipInfo& chip = *FindChip(entry.chipCode);  // the manifest reader checked the code
  Region program(MemoryOf(chip.family).zeroFourthByte);
  Region eeprom;
  image.warning = MapFirmware(ReadIntelHex(entry.programHex, entry.namedAt), chip, program, eeprom);
  image.program = program.Bytes();
  image.eepromCount = static_cast<int32_t>(eeprom.Bytes().size());
  if (image.eepromCount > 0) image.eeprom = eeprom.Bytes();
  image.tail = ReadTail(entry.tailHex, entry.namedAt, chip);

  // A scrambled image's codes are its bytes, read as erased flash beyond a short image.
  const size_t codes = FamilyFacts(chip.family).imageCodesOffset;
  const bool holdsCodes = image.program.size() > codes + 1;
  image.boardIndex = holdsCodes ? image.program[codes] : 0xFF;
  image.boardPreparation = holdsCodes ? image.program[codes + 1] : 0xFF;
  if (entry.plain) {
    // The programming run takes a plain image's codes from its record, not from its bytes.
    image.plain = 1;
    if (holdsCodes) {
      image.printIndex = image.boardIndex;
      image.preparationCode = image.boardPreparation;
    }
    image.boardIndex = image.printIndex;
    image.boardPreparation = image.preparationCode;
  } else {
    Scramble(image.program, chip, scrambleConstant);
  }
  return image;
}
