// Feeding the simulated bootloader in tests.
#include "bootloader_feed.h"

#include <algorithm>

DeviceProfile Device(int chip, uint8_t version, uint8_t print, uint8_t prep) {
  DeviceProfile profile;
  profile.chipCode = chip;
  profile.version = version;
  profile.printIndex = print;
  profile.preparationCode = prep;
  return profile;
}

DeviceOptions Line(std::vector<DeviceProfile> devices) {
  DeviceOptions options;
  options.devices = std::move(devices);
  return options;
}

std::vector<TimedAnswer> FeedTimed(const Bytes& bytes) {
  std::vector<TimedAnswer> answers;
  for (uint8_t byte : bytes) {
    const std::vector<TimedAnswer> part = ReceiveByte(byte);
    answers.insert(answers.end(), part.begin(), part.end());
  }
  EndOfBurst();
  return answers;
}

Bytes Feed(const Bytes& bytes) {
  std::vector<TimedAnswer> answers = FeedTimed(bytes);
  std::stable_sort(answers.begin(), answers.end(),
                   [](const TimedAnswer& a, const TimedAnswer& b) { return a.after < b.after; });
  Bytes answer;
  for (const TimedAnswer& part : answers) {
    answer.insert(answer.end(), part.bytes.begin(), part.bytes.end());
  }
  return answer;
}

Bytes WithChecksum(Bytes frame) {
  uint8_t sum = 0;
  for (uint8_t byte : frame) sum = static_cast<uint8_t>(sum + byte);
  frame.push_back(static_cast<uint8_t>(-sum));
  return frame;
}

Bytes ProgramFrame(uint32_t address, const Bytes& data, bool twoByteLength) {
  Bytes frame = {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                 static_cast<uint8_t>(address)};
  if (twoByteLength) frame.push_back(static_cast<uint8_t>(data.size() >> 8));
  frame.push_back(static_cast<uint8_t>(data.size()));
  frame.insert(frame.end(), data.begin(), data.end());
  return WithChecksum(frame);
}

Bytes Filled(size_t count, uint8_t value) {
  return Bytes(count, value);
}
