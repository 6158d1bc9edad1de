// The memory model of one simulated device.
#include "device/device_record.h"

#include "images/scramble_key.h"

namespace {

// A flash byte as the image had it before scrambling, -1 where nothing came.
int16_t PlainByte(const DeviceRecord& device, size_t index, std::optional<uint8_t> constant) {
  int16_t byte = device.flash[index];
  if (byte < 0 || !constant) return byte;
  return static_cast<int16_t>(byte ^ ScrambleKeyWith(*constant, device.flashKeyAddress[index]));
}

}  // namespace

DeviceRecord MakeDeviceRecord(const DeviceProfile& profile, const FlashTimeChoice& times) {
  DeviceRecord device;
  device.profile = profile;
  device.chip = FindSimulatedChip(static_cast<uint8_t>(profile.chipCode));
  if (!device.chip) return device;
  const DeviceLayout& layout = device.layout = LayoutOf(*device.chip, IsNewBootloader(profile));
  const FlashTimes typical = TypicalFlashTimes(*device.chip);
  device.flashTimes = {times.erase.value_or(typical.erase), times.write.value_or(typical.write),
                       times.eepromByte.value_or(typical.eepromByte)};
  const size_t flashBytes = static_cast<size_t>(layout.flashUnits) * layout.addressUnit;
  device.flash.assign(flashBytes, -1);
  device.flashKeyAddress.assign(flashBytes, 0);
  device.unitErasedInSession.assign(flashBytes / static_cast<size_t>(layout.eraseBytes), false);
  device.eeprom.assign(static_cast<size_t>(layout.eepromBytes), -1);
  return device;
}

ReceivedJump JumpOf(const DeviceRecord& device, std::optional<uint8_t> constant) {
  ReceivedJump jump;
  const int32_t length = device.layout.jumpLength;
  if (!device.chip || length > MaxJumpLength) return jump;
  uint8_t bytes[MaxJumpLength];
  for (int32_t i = 0; i < length; ++i) {
    int16_t byte = PlainByte(device, static_cast<size_t>(i), constant);
    if (byte < 0) return jump;
    bytes[i] = static_cast<uint8_t>(byte);
  }
  jump.received = true;
  jump.target = GotoTarget(device.chip->family, bytes);
  jump.correct = jump.target == device.layout.entry;
  return jump;
}

std::optional<uint8_t> WorkOutScrambleConstant(const DeviceRecord& device) {
  for (int constant = 0; constant <= 0xFF; ++constant) {
    if (JumpOf(device, static_cast<uint8_t>(constant)).target) return constant;
  }
  return std::nullopt;
}

std::vector<int16_t> PlainFlash(const DeviceRecord& device, std::optional<uint8_t> constant) {
  std::vector<int16_t> plain(device.flash.size());
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = PlainByte(device, i, constant);
  return plain;
}
