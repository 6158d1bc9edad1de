// What the bootloader tests send and how they read its answers: devices and lines of them, frames
// as the updater builds them, and bursts fed byte by byte.
#pragma once

#include <cstdint>
#include <vector>

#include "device/bootloader.h"

using Bytes = std::vector<uint8_t>;

constexpr uint8_t Wake = 0xC2;
constexpr uint8_t EnterProgramMode = 0xCC;
inline const Bytes Ack = {'K'};
inline const Bytes Refusal = {'N'};

DeviceProfile Device(int chip, uint8_t version, uint8_t print = 16, uint8_t prep = 0x11);
DeviceOptions Line(std::vector<DeviceProfile> devices);

// The bytes arrive in one burst, as one write of the updater reaches the device: every answer
// with its time after the byte that made it.
std::vector<TimedAnswer> FeedTimed(const Bytes& bytes);
// The same, the answers in the order of their times, whatever the work or fault that delays them.
Bytes Feed(const Bytes& bytes);

Bytes WithChecksum(Bytes frame);
// A program frame as the updater builds it: address, length field of the family, data.
Bytes ProgramFrame(uint32_t address, const Bytes& data, bool twoByteLength);
Bytes Filled(size_t count, uint8_t value);
