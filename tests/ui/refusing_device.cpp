// The refusing device: one N for every byte received, or nothing.
#include "tests/ui/refusing_device.h"

RefusingDevice::RefusingDevice(const std::string& portFolder, bool silent)
    : PtyDevice(portFolder), silent(silent) {}

std::vector<uint8_t> RefusingDevice::Answer(const std::vector<uint8_t>& bytes) {
  if (silent) return {};
  return std::vector<uint8_t>(bytes.size(), 'N');
}
