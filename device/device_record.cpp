// The memory model of one simulated device.
#include "device/device_record.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "images/scramble_key.h"

namespace {

// Data EEPROM of the 8-bit chips, from their datasheets; the 24J10 and the 16-bit chips have none.
struct EepromSize {
  uint8_t chipCode;
  int32_t bytes;
};
constexpr std::array<EepromSize, 7> EepromSizes{
    {{66, 256}, {67, 256}, {68, 256}, {69, 256}, {70, 256}, {71, 1024}, {72, 1024}}};

int32_t EepromBytes(uint8_t chipCode) {
  for (const EepromSize& entry : EepromSizes) {
    if (entry.chipCode == chipCode) return entry.bytes;
  }
  return 0;
}

}  // namespace

DeviceRecord MakeDeviceRecord(const DeviceProfile& profile) {
  DeviceRecord device;
  device.profile = profile;
  device.chip = FindChip(static_cast<uint8_t>(profile.chipCode));
  if (!device.chip) return device;
  // The layout of a run starts from the chip table's own values, never from another device's.
  // A bootloader that identifies itself without V is version 0 to the updater, whatever its own
  // version, so it keeps the layout the updater expects of version 0.
  ResetChipLayout();
  SelectChipLayout(device.chip->chipCode, profile.oldBootloader ? 0 : profile.version);
  device.addressUnit = ChipLayout.addressUnit;
  device.blockSize = device.chip->blockSize;
  device.programEnd = ProgramEnd(*device.chip);
  device.jumpLength = ChipLayout.jumpLength;
  std::copy(std::begin(ChipLayout.jumpBytes), std::end(ChipLayout.jumpBytes), device.jumpBytes);
  size_t flashBytes = static_cast<size_t>(ProtectedFrom(device)) * device.addressUnit;
  device.flash.assign(flashBytes, -1);
  device.flashKeyAddress.assign(flashBytes, 0);
  device.eeprom.assign(static_cast<size_t>(EepromBytes(device.chip->chipCode)), -1);
  return device;
}

int32_t ProtectedFrom(const DeviceRecord& device) {
  return device.programEnd + device.blockSize / device.addressUnit;
}

bool StoreProgramBytes(DeviceRecord& device, uint32_t address, const uint8_t* data,
                       int32_t length) {
  int64_t units = (length + device.addressUnit - 1) / device.addressUnit;
  if (static_cast<int64_t>(address) + units > ProtectedFrom(device)) return false;
  size_t first = static_cast<size_t>(address) * device.addressUnit;
  for (int32_t i = 0; i < length; ++i) {
    device.flash[first + i] = data[i];
    device.flashKeyAddress[first + i] = static_cast<uint8_t>(address);
  }
  return true;
}

// The updater writes the jump bytes scrambled with the key of address 0, which is the constant.
std::optional<uint8_t> WorkOutScrambleConstant(const DeviceRecord& device) {
  if (device.jumpLength <= 0 || device.flash.size() < static_cast<size_t>(device.jumpLength) ||
      device.flash[0] < 0) {
    return std::nullopt;
  }
  uint8_t constant = static_cast<uint8_t>(device.flash[0] ^ device.jumpBytes[0]);
  for (int32_t i = 0; i < device.jumpLength; ++i) {
    if (device.flash[i] < 0 ||
        (device.flash[i] ^ device.jumpBytes[i]) != ScrambleKeyWith(constant, 0)) {
      return std::nullopt;
    }
  }
  return constant;
}

std::vector<int16_t> PlainFlash(const DeviceRecord& device, std::optional<uint8_t> constant) {
  std::vector<int16_t> plain = device.flash;
  if (!constant) return plain;
  for (size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] >= 0) plain[i] ^= ScrambleKeyWith(*constant, device.flashKeyAddress[i]);
  }
  return plain;
}
