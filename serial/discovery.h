// The serial ports present on this machine, each with the device's own description, in the order
// the port dialog lists them: "CP2102 USB to UART Bridge Controller (COM33)", "COM33".
#pragma once

#include <string>
#include <vector>

#include "serial/port_adapter.h"
#include "serial/system_places.h"

struct SerialPortEntry {
  std::string friendlyName;
  std::string portName;
  PortAdapter adapter = {};  // where the system knows the USB adapter of the port
};

// In COM order; empty when the machine has no serial port.
std::vector<SerialPortEntry> ListSerialPorts(const SystemPlaces& places = {});
