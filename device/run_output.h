// What kestrel-device leaves behind when it ends: the one-line JSON summary of the run, and the
// flash and EEPROM each device received as Intel HEX files.
#pragma once

#include <string>

#include "app/json_text.h"
#include "device/device_options.h"

// endReason: "signal", "done", "vanished", "idle" or "lost".
std::string SummaryJson(const std::string& endReason);

// With several devices each gets its own file: "flash.hex" becomes "flash-2.hex" for the second.
std::string DeviceOutputPath(const std::string& path, size_t deviceNumber, size_t deviceCount);

// Writes the HEX files asked for and the summary (to stdout without --summary); false with a
// message when one of them cannot be written.
bool WriteRunOutputs(const DeviceOptions& options, const std::string& endReason,
                     std::string& error);
