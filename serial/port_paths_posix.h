// Where the device of a COMn port is found on POSIX systems: the port folder with its comN links,
// else the fixed device names. For the POSIX files of the serial link and the simulated device.
#pragma once

#include <cstdint>
#include <string>

// The folder of comN links: KESTREL_PORTS, else the user's runtime folder + "/kestrel/ports";
// empty when there is no runtime folder.
std::string PortFolder();

// The link of an index in the port folder ("<folder>/com7" for index 6), whether or not it exists;
// empty without a port folder.
std::string PortLinkPath(int32_t index);

// COM1-32 are /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31, COM65-96 /dev/ttyACM0-31; other indexes
// have no fixed device and give an empty text. devRoot replaces "/dev" (for tests).
std::string FixedDevicePath(int32_t index, const std::string& devRoot = "/dev");
