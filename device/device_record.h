// One simulated device: the layout of its chip, the flash and EEPROM it received (as sent, with
// the key address of every flash byte), the jump it was given and the record of what happened to
// it for the summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/device_options.h"
#include "device/simulated_chips.h"

struct SumFrameRecord {
  uint8_t command;
  std::string payload;
  bool sumOk;
};

struct DeviceCounts {
  int identifications = 0;
  int programModeRequests = 0;
  int framesBeforeProgramMode = 0;  // left unanswered and unwritten: no 0xCC since the wake-up
  int frames = 0;                   // checked frames, resends not counted
  int programFrames = 0;
  int fixFrames = 0;
  int eepromFrames = 0;
  int resends = 0;
  int badChecksums = 0;
  int injectedRefusals = 0;
  int silenced = 0;
  int violations = 0;
  int malformed = 0;      // longer than a block, or an EEPROM frame of the wrong form
  int eepromRefused = 0;  // beyond the chip's data EEPROM
};

struct DeviceRecord {
  DeviceProfile profile;
  const SimulatedChip* chip = nullptr;  // null for a chip code the device does not simulate
  DeviceLayout layout{};
  std::vector<int16_t> flash;            // by image byte index, as received; -1: never written
  std::vector<uint8_t> flashKeyAddress;  // low 8 bits of the start of the frame of each byte
  std::vector<int16_t> eeprom;
  // Since the last identification:
  bool programMode = false;
  int eepromPage = 0;
  int lastEepromAddress = -1;
  DeviceCounts counts;
  std::vector<uint32_t> violationAddresses;
  bool written = false;  // its fix block was received
  bool answeredAgain = false;
  std::vector<SumFrameRecord> sumFrames;
};

DeviceRecord MakeDeviceRecord(const DeviceProfile& profile);

// Stores a program frame's data; false when it would reach the bootloader's protected area.
bool StoreProgramBytes(DeviceRecord& device, uint32_t address, const uint8_t* data, int32_t length);

// The jump over the reset vector: whether its bytes came, and where it leads (none when they hold
// no GOTO of the chip's family).
struct ReceivedJump {
  bool received = false;
  std::optional<int32_t> target;  // address units
  bool correct = false;           // leads to the bootloader's entry
};
ReceivedJump JumpOf(const DeviceRecord& device, std::optional<uint8_t> constant);

// The scrambling constant under which the bytes received at image bytes 0.. hold a GOTO; none
// when they were not received or no constant fits. The GOTO's opcode byte leaves one choice.
std::optional<uint8_t> WorkOutScrambleConstant(const DeviceRecord& device);

// The flash unscrambled with the constant (as received without one), -1 where nothing came.
std::vector<int16_t> PlainFlash(const DeviceRecord& device, std::optional<uint8_t> constant);
