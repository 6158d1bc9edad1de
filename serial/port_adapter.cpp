// Reading the adapter's facts out of the texts that carry them, the same on every platform.
#include "serial/port_adapter.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* SerialPrefix = "usb:";
constexpr size_t IdDigits = 4;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The four hex digits after "vid_" or "pid_" in a part of an instance id, in lower case.
std::string IdAfter(const std::string& part, const std::string& tag) {
  const std::string lower = Lower(part);
  const size_t at = lower.find(tag);
  if (at == std::string::npos || at + tag.size() + IdDigits > lower.size()) return "";
  const std::string digits = lower.substr(at + tag.size(), IdDigits);
  const bool hex = std::all_of(digits.begin(), digits.end(),
                               [](unsigned char c) { return std::isxdigit(c) != 0; });
  return hex ? digits : "";
}

}  // namespace

std::string SerialNumberOfPortText(const std::string& text) {
  const std::string prefix = SerialPrefix;
  if (text.size() <= prefix.size() || Lower(text.substr(0, prefix.size())) != prefix) return "";
  return text.substr(prefix.size());
}

// A USB device's instance id ends in its serial number; Windows makes one up, with '&' in it,
// for an adapter without one. FTDI's bus driver puts the serial number and the letter of the
// chip's port into the ids' part: "VID_0403+PID_6001+A50285BIA".
PortAdapter AdapterOfInstanceId(const std::string& instanceId) {
  PortAdapter adapter;
  const size_t first = instanceId.find('\\');
  if (first == std::string::npos) return adapter;
  const size_t second = instanceId.find('\\', first + 1);
  const std::string ids = instanceId.substr(
      first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  adapter.vendorId = IdAfter(ids, "vid_");
  adapter.productId = IdAfter(ids, "pid_");
  if (adapter.vendorId.empty() || adapter.productId.empty()) return PortAdapter{};
  const size_t plus = ids.rfind('+');
  if (plus != std::string::npos && ids.find('+') != plus) {
    const std::string serial = ids.substr(plus + 1);
    if (serial.size() > 1) adapter.serialNumber = serial.substr(0, serial.size() - 1);
  } else if (second != std::string::npos && Lower(ids).find("&mi_") == std::string::npos) {
    const std::string last = instanceId.substr(second + 1);
    if (last.find('&') == std::string::npos) adapter.serialNumber = last;
  }
  return adapter;
}
