// A simulated chip's program flash as the chip has it: erase units, programming that only clears
// bits, the time each erase and write takes, and the rows programmed again without an erase.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "device/device_options.h"
#include "device/device_record.h"

// The bootloader entered programming mode (one without it: was woken): under the first-touch rule
// every unit is erased again before it is written.
void StartFlashSession(DeviceRecord& device);

// A program frame's data at `address` (device address units): erases what the rule asks for, then
// programs the rows. `constant` unscrambles the bytes where a programming meets programmed ones
// (none: they are taken as received). How long the chip was busy, or none when the frame would
// reach the bootloader's protected area (nothing is erased or written then).
std::optional<std::chrono::microseconds> ProgramFlash(DeviceRecord& device, EraseRule rule,
                                                      uint32_t address, const uint8_t* data,
                                                      int32_t length,
                                                      std::optional<uint8_t> constant);
