// Where the serial layer finds the system's devices and who answers for the serial drivers: the
// system's own unless a caller (a test with a small fake tree) gives its own.
#pragma once

#include <string>

class SerialDriverCalls;

struct SystemPlaces {
  // Linux: the kernel's device tree and the device nodes, read by discovery and for adapters.
  std::string sysfsRoot = "/sys";
  std::string devRoot = "/dev";
  // Windows: a key of the current user's branch (values: device name = port name, as in
  // HARDWARE\DEVICEMAP\SERIALCOMM) listed alone in place of the system's devices; empty: none.
  std::string serialCommKey;
  // Linux: the driver's serial settings calls; null: the system's.
  SerialDriverCalls* driverCalls = nullptr;
};
