// One simulated device: the layout of its chip, its flash and EEPROM (flash bytes as received, with
// the key address of every byte, under the chip's erase and write rules), the jump it was given
// and the record of what happened to it for the summary.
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
  int erasedUnits = 0;
  int programmedRows = 0;  // row programmings, each programming counted
  // Programmings of a row that already held bytes programmed since its last erase, and those of
  // them whose data differed from what the row held (which a chip turns into their AND).
  int reprogrammedRows = 0;
  int reprogrammedRowsChanged = 0;
};

struct DeviceRecord {
  DeviceProfile profile;
  const SimulatedChip* chip = nullptr;  // null for a chip code the device does not simulate
  DeviceLayout layout{};
  FlashTimes flashTimes;
  // By image byte index, as received; -1: not programmed since it was last erased (it reads 0xFF;
  // the device starts erased).
  std::vector<int16_t> flash;
  std::vector<uint8_t> flashKeyAddress;   // low 8 bits of the start of the frame of each byte
  std::vector<bool> unitErasedInSession;  // per erase unit: erased since programming mode began
  std::vector<uint32_t> reprogrammedAddresses;  // the first address of each row programmed again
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

// A device of the profile's chip, its flash erased, with the chip's typical times unless chosen.
DeviceRecord MakeDeviceRecord(const DeviceProfile& profile, const FlashTimeChoice& times = {});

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
