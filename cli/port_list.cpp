// Listing the present ports by their COMn names, with their adapters.
#include "cli/port_list.h"

#include "serial/discovery.h"
#include "serial/port_names.h"
#include "serial/port_table.h"

namespace {

std::string Column(const std::string& text) {
  return text.empty() ? "-" : text;
}

}  // namespace

int ListPorts(std::ostream& out, std::ostream& err) {
  const SerialPorts table;
  const std::vector<SerialPortEntry> ports = ListSerialPorts(table.Places());
  if (ports.empty()) err << "no serial port found\n";
  for (const SerialPortEntry& port : ports) {
    const PortAdapter& adapter = port.adapter;
    const std::string ids =
        adapter.vendorId.empty() ? "" : adapter.vendorId + ":" + adapter.productId;
    out << port.portName << '\t' << table.PortDevicePath(PortIndexFromName(port.portName)) << '\t'
        << port.friendlyName << '\t' << Column(ids) << '\t' << Column(adapter.serialNumber) << '\t'
        << Column(adapter.driver) << '\t' << Column(adapter.stablePath) << '\n';
  }
  return 0;
}
