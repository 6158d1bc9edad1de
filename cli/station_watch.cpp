// Matching the present ports with the station's ports and its watch filter.
#include "cli/station_watch.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "serial/port_names.h"

namespace {

constexpr const char* UsbPrefix = "usb:";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A glob with * and ?, over texts already in one letter case.
bool Matches(const char* pattern, const char* text) {
  if (*pattern == 0) return *text == 0;
  if (*pattern == '*')
    return Matches(pattern + 1, text) || (*text != 0 && Matches(pattern, text + 1));
  if (*text == 0) return false;
  return (*pattern == '?' || *pattern == *text) && Matches(pattern + 1, text + 1);
}

// The present entry a given port text names, or null.
const SerialPortEntry* EntryOf(const std::string& text,
                               const std::vector<SerialPortEntry>& present) {
  const std::string serial = SerialNumberOfPortText(text);
  for (const SerialPortEntry& port : present) {
    if (serial.empty() ? SamePortName(port.portName, text) : port.adapter.serialNumber == serial) {
      return &port;
    }
  }
  return nullptr;
}

bool DevicePathExists(const std::string& text) {
  std::error_code failure;
  return !HasComPrefix(text) && SerialNumberOfPortText(text).empty() &&
         std::filesystem::exists(text, failure);
}

}  // namespace

std::string AdapterIdentity(const PortAdapter& adapter) {
  std::string identity;
  if (!adapter.vendorId.empty()) identity = adapter.vendorId + ":" + adapter.productId;
  if (!adapter.serialNumber.empty()) {
    identity += (identity.empty() ? "" : " ") + adapter.serialNumber;
  }
  return identity;
}

bool WatchTakes(const std::string& filter, const SerialPortEntry& port) {
  if (filter.empty()) return true;
  const std::string wanted = Lower(filter);
  if (wanted.rfind(UsbPrefix, 0) == 0) {
    const PortAdapter& a = port.adapter;
    return !a.vendorId.empty() && wanted.substr(4) == Lower(a.vendorId + ":" + a.productId);
  }
  return Matches(wanted.c_str(), Lower(port.portName).c_str());
}

std::vector<ServedPort> ServedPorts(
    const std::vector<std::string>& given, bool watch, const std::string& filter,
    const std::vector<SerialPortEntry>& present,
    const std::function<std::string(const std::string&)>& deviceOf) {
  const auto device = [&deviceOf](const SerialPortEntry* entry) {
    return entry && deviceOf ? deviceOf(entry->portName) : std::string();
  };
  std::vector<ServedPort> served;
  std::vector<const SerialPortEntry*> taken;
  for (const std::string& text : given) {
    const SerialPortEntry* entry = EntryOf(text, present);
    if (entry) taken.push_back(entry);
    served.push_back({text, entry ? AdapterIdentity(entry->adapter) : "",
                      entry != nullptr || DevicePathExists(text), device(entry)});
  }
  if (!watch) return served;
  for (const SerialPortEntry& port : present) {
    bool given = false;
    for (const SerialPortEntry* entry : taken) given = given || entry == &port;
    if (!given && WatchTakes(filter, port)) {
      served.push_back({port.portName, AdapterIdentity(port.adapter), true, device(&port)});
    }
  }
  return served;
}
