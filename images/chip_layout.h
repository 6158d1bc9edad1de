// Memory layout of the supported microcontrollers: family, address unit, block size, end of the
// application area and the jump into the bootloader, by chip code and bootloader version.
#pragma once

#include <cstdint>

enum class ChipFamily : uint8_t { Pic18, Pic24 };

// Bootloaders from this version on keep more flash for themselves (8-bit family).
constexpr uint8_t NewLayoutVersion = 5;

struct ChipLayoutRecord {
  int32_t addressUnit;
  int32_t reserve;
  uint8_t jumpBytes[8];
  int32_t jumpLength;
};

constexpr ChipLayoutRecord InitialChipLayout = {1, 0, {0x80, 0xEF, 0x3F, 0xF0, 0, 0, 0, 0}, 8};

// Constants of one supported chip code.
struct ChipInfo {
  uint8_t chipCode;
  const char* statusText;  // "Found 258"
  uint8_t column;          // region table column
  ChipFamily family;
  int32_t blockSize;         // image bytes per program frame
  int32_t flashSize;         // 8-bit family: flash bytes
  int32_t bootloaderEntry;   // 16-bit family: entry address in address units
  bool fillLastBlock;        // last program frame filled to a whole block (71, 72)
  int32_t eepromSize;        // bytes of data EEPROM; 0: none
  int32_t flashConfigBytes;  // 8-bit family: configuration bytes kept at the top of flash
  int32_t eraseBytes;        // image bytes that one flash erase clears
};

// Facts shared by every chip of a family.
struct FamilyInfo {
  int32_t addressUnit;       // image bytes per device address
  int32_t jumpLength;        // bytes of the jump into the bootloader
  int32_t imageCodesOffset;  // image bytes holding the print index and then the preparation code
  // The longest a bootloader of the family takes to answer once its frame has crossed the line:
  // its erase and write, an adapter that holds a lone byte up to 16 ms, and a margin.
  int32_t longestAnswerMs;
};

const FamilyInfo& FamilyFacts(ChipFamily family);

// Null for a chip code that is not supported.
const ChipInfo* FindChip(uint8_t chipCode);
// The layout of a supported chip under a bootloader version.
ChipLayoutRecord LayoutOf(const ChipInfo& chip, uint8_t bootloaderVersion);
// First address the application may not reach, for the chip under a bootloader version.
int32_t ProgramEnd(const ChipInfo& chip, uint8_t bootloaderVersion);

// The layout chosen for the device of a run, starting from the initial jump; an unknown chip
// keeps the jump of the layout before.
class ChipLayoutSelection {
 public:
  void Select(uint8_t chipCode, uint8_t bootloaderVersion);
  const ChipLayoutRecord& Current() const { return layout_; }
  // First address the application may not reach under the current layout.
  int32_t ProgramEnd(const ChipInfo& chip) const;

 private:
  ChipLayoutRecord layout_ = InitialChipLayout;
};
