// Turning --port into a port index, and for a device path the device to open for it.
#include "cli/port_choice.h"

#include <filesystem>
#include <system_error>

#include "serial/port_names.h"

namespace fs = std::filesystem;

PortChoice ChoosePort(const std::string& text) {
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
