// The wake-up bytes a simulated bootloader hears and answers.
#include "device/wake_bytes.h"

#include <algorithm>
#include <cstdio>

#include "app/json_text.h"

namespace {

size_t WakeIndex(uint8_t byte) {
  return static_cast<size_t>(std::find(WakeBytes.begin(), WakeBytes.end(), byte) -
                             WakeBytes.begin());
}

}  // namespace

bool IsWakeByte(uint8_t byte) {
  return WakeIndex(byte) < WakeBytes.size();
}

bool HearWakeByte(WakeCounts& counts, uint8_t byte, std::optional<uint8_t> only) {
  const size_t index = WakeIndex(byte);
  if (index >= WakeBytes.size()) return false;
  ++counts.received[index];
  return !only || *only == byte;
}

std::string WakeBytesJson(const WakeCounts& counts) {
  JsonObject object;
  for (size_t i = 0; i < WakeBytes.size(); ++i) {
    char name[4];
    std::snprintf(name, sizeof name, "%02X", WakeBytes[i]);
    object.Field(name, counts.received[i]);
  }
  return object.Text();
}
