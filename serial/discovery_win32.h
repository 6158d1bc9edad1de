// Where port discovery on Windows finds the ports when it reads the registry's list of serial
// devices instead of the system's devices, so that tests can give it a list of their own.
#pragma once

#include <string>

// Lists the ports of this key of the current user's branch (values: device name = port name, as
// in HARDWARE\DEVICEMAP\SERIALCOMM) alone, in place of the system's devices and device map; an
// empty text goes back to the system's own.
void UseSerialCommKey(const std::string& userKeyPath);
