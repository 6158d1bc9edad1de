// How ports are named on this machine: the port folder with its comN links, the fixed device
// paths of COM1 to COM96, and the COMn texts users see. Shared by the port table and discovery.
#pragma once

#include <cstdint>
#include <string>

// The user's runtime folder (XDG_RUNTIME_DIR, /run/user/<uid>, else a private folder made in the
// temporary folder). The port folder and the single-instance lock live there.
std::string RuntimeFolder();

// The folder of comN links: KESTREL_PORTS, else the user's runtime folder + "/kestrel/ports".
std::string PortFolder();

// The link of an index in the port folder ("<folder>/com7" for index 6), whether or not it exists.
std::string PortLinkPath(int32_t index);

// COM1-32 are /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31, COM65-96 /dev/ttyACM0-31; other indexes
// have no fixed device and give an empty text. devRoot replaces "/dev" (for tests).
std::string FixedDevicePath(int32_t index, const std::string& devRoot = "/dev");

// The index of a port name such as "COM7" or "com7" (6), or -1 when it names no port
// 0..MaxPortIndex.
int32_t PortIndexFromName(const std::string& name);

// "COM<index+1>".
std::string PortName(int32_t index);
