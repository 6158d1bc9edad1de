// Reading the kernel's device tree and device nodes for port discovery and the adapters of ports,
// under the roots the caller's SystemPlaces names ("/sys" and "/dev", or a test's small fake tree).
#pragma once

#include <filesystem>
#include <string>

#include "serial/system_places.h"

// The first line of a file without its trailing blanks; empty when it cannot be read.
std::string FirstLine(const std::filesystem::path& file);
bool Exists(const std::filesystem::path& path);
// The folder of a tty in the device tree: <sysfs>/class/tty/<name>.
std::filesystem::path TtyFolder(const SystemPlaces& places, const std::string& name);
// The last part of where a device's link leads: its "driver" or its bus ("subsystem").
std::string LinkedName(const std::filesystem::path& device, const char* link);
