// Listing the present ports by their COMn names.
#include "cli/port_list.h"

#include "serial/discovery.h"
#include "serial/port_names.h"
#include "serial/port_table.h"

int ListPorts(std::ostream& out, std::ostream& err) {
  const std::vector<SerialPortEntry> ports = ListSerialPorts();
  if (ports.empty()) err << "no serial port found\n";
  for (const SerialPortEntry& port : ports) {
    out << port.portName << '\t' << PortDevicePath(PortIndexFromName(port.portName)) << '\t'
        << port.friendlyName << '\n';
  }
  return 0;
}
