// The serial ports present on this machine, each with the device's own description, in the order
// the port dialog lists them: "CP2102 USB to UART Bridge Controller (COM33)", "COM33".
#pragma once

#include <string>
#include <vector>

struct SerialPortEntry {
  std::string friendlyName;
  std::string portName;
};

// In COM order; empty when the machine has no serial port.
std::vector<SerialPortEntry> ListSerialPorts();

// Where the device tree ("/sys") and the device nodes ("/dev") are read from, so that tests can
// give a small fake tree; an empty text goes back to the system's own.
void SetSysfsRoot(const std::string& path);
void SetDevRoot(const std::string& path);
void ResetDiscovery();
