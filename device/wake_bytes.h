// The wake-up bytes a simulated bootloader hears: how often each of the updater's three came, and
// whether it answers the one that came (every one, or only the one it was told to answer).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr std::array<uint8_t, 3> WakeBytes{0xC2, 0xC5, 0xC6};

struct WakeCounts {
  std::array<int, WakeBytes.size()> received{};
};

bool IsWakeByte(uint8_t byte);

// Counts a wake-up byte; true when the bootloader answers it: any wake-up byte, or with only
// given, that one alone.
bool HearWakeByte(WakeCounts& counts, uint8_t byte, std::optional<uint8_t> only);

// The counts as a JSON object named by the bytes: {"C2":0,"C5":3,"C6":0}.
std::string WakeBytesJson(const WakeCounts& counts);
