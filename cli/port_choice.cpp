// Turning --port into a port index, and for a device path the device to open for it.
#include "cli/port_choice.h"

#include <filesystem>
#include <system_error>

#include "serial/discovery.h"
#include "serial/port_adapter.h"
#include "serial/port_names.h"

namespace fs = std::filesystem;

namespace {

// The present port whose adapter has the serial number, opened by the name that follows the
// adapter where the system has one, so that a re-plug into another socket keeps the device.
PortChoice ChooseBySerialNumber(const SystemPlaces& places, const std::string& serial) {
  PortChoice choice;
  std::string names;
  for (const SerialPortEntry& port : ListSerialPorts(places)) {
    if (port.adapter.serialNumber != serial) continue;
    names += (names.empty() ? "" : ", ") + port.portName;
    choice.index = static_cast<int16_t>(PortIndexFromName(port.portName));
    choice.device = port.adapter.stablePath;
  }
  if (names.empty()) {
    choice = PortChoice{};
    choice.error = "no port present has a USB adapter with the serial number " + serial;
  } else if (names.find(',') != std::string::npos) {
    choice = PortChoice{};
    choice.error = "several ports have the serial number " + serial + " (" + names + ")";
  }
  return choice;
}

}  // namespace

PortChoice ChoosePort(const std::string& text, const SystemPlaces& places) {
  const std::string serial = SerialNumberOfPortText(text);
  if (!serial.empty()) return ChooseBySerialNumber(places, serial);

  PortChoice choice;
  if (HasComPrefix(text) && text.find('/') == std::string::npos) {
    const int32_t index = PortIndexFromName(text);
    if (index < 0) {
      choice.error = "no such port: " + text + " (COM1 to COM257)";
    } else {
      choice.index = static_cast<int16_t>(index);
    }
    return choice;
  }

  std::error_code failure;
  const fs::path device = fs::absolute(text, failure);
  if (failure || !fs::exists(device, failure)) {
    choice.error = "no such device: " + text;
    return choice;
  }
  choice.index = 0;
  choice.device = device.string();
  return choice;
}
