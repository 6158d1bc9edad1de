// The adapters of ports on Windows: what SetupAPI lists for the port's name, and the driver's
// own setting for the time it holds a short answer.
#include <string>
#include <vector>

#include "serial/discovery.h"
#include "serial/port_adapter.h"
#include "serial/port_names.h"
#include "serial/port_table.h"

PortAdapter PortAdapterOf(const SerialPorts& ports, int32_t index) {
  for (const SerialPortEntry& port : ListSerialPorts(ports.Places())) {
    if (SamePortName(port.portName, PortName(index))) return port.adapter;
  }
  return {};
}

// The latency timer of FTDI's driver is a setting of the device, changed by an administrator in
// Device Manager; a program without that right cannot change it.
std::string LatencyCure(const SerialPorts& /*ports*/, int32_t /*index*/) {
  return "set the port's latency timer to 1 ms (Device Manager, the port's Properties, Port "
         "Settings, Advanced, Latency Timer (msec); administrator rights needed)";
}
