// The microcontrollers kestrel-device simulates, as their datasheets and bootloaders have them:
// flash, where the bootloader starts and where it is entered, data EEPROM, and the GOTO into it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "device/device_options.h"

enum class SimulatedFamily : uint8_t { Pic18, Pic24 };

// Image bytes of the longest GOTO (the 16-bit family's).
constexpr int32_t MaxJumpLength = 8;

// Index 0 of the version columns: a bootloader below version 5 (or one without V); 1: from 5 on.
struct SimulatedChip {
  uint8_t chipCode;
  SimulatedFamily family;
  int32_t flashUnits;          // program flash in device address units
  int32_t bootloaderStart[2];  // first address of the protected bootloader area
  int32_t entry[2];            // the bootloader's entry: where the reset vector must lead
  int32_t eepromBytes;
  int32_t eraseBytes;       // image bytes of the smallest unit an erase clears
  int32_t writeBlockBytes;  // image bytes one self-timed write programs (its holding registers)
};

// How long the chip is busy: erasing one erase unit, one self-timed write, one data EEPROM byte.
struct FlashTimes {
  std::chrono::microseconds erase{0};
  std::chrono::microseconds write{0};
  std::chrono::microseconds eepromByte{0};
};

// What one simulated bootloader knows of its memory.
struct DeviceLayout {
  int32_t addressUnit;  // image bytes per device address
  int32_t blockSize;    // image bytes of a full frame
  int32_t flashUnits;
  int32_t bootloaderStart;
  int32_t programEnd;  // the block below the bootloader, which takes the tail block
  int32_t entry;
  int32_t jumpLength;  // image bytes of the GOTO at address 0
  int32_t eepromBytes;
  int32_t eraseBytes;
  int32_t rowBytes;  // image bytes one program frame fills: the unit whose programmings are counted
  int32_t writeBlockBytes;
};

// Null for a chip code the device does not simulate.
const SimulatedChip* FindSimulatedChip(uint8_t chipCode);

// From version 5 on, a bootloader that identifies itself with V keeps the larger bootloader area
// and writes only in programming mode. One without V is version 0 to the updater, whatever its own.
bool IsNewBootloader(const DeviceProfile& profile);

DeviceLayout LayoutOf(const SimulatedChip& chip, bool newBootloader);

// The datasheets' typical erase, write and EEPROM times of the chip's family.
FlashTimes TypicalFlashTimes(const SimulatedChip& chip);

// Where the family's GOTO held in the first jumpLength plain image bytes leads, in address units;
// none when the bytes are no GOTO.
std::optional<int32_t> GotoTarget(SimulatedFamily family, const uint8_t* bytes);
