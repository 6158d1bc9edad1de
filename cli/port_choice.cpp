// Turning --port into a port index.
#include "cli/port_choice.h"

#include <filesystem>
#include <system_error>

#include "cli/port_folder.h"
#include "serial/port_names.h"

namespace fs = std::filesystem;

namespace {

bool LooksLikePortName(const std::string& text) {
  return text.size() >= 3 && text.find('/') == std::string::npos &&
         (text[0] == 'C' || text[0] == 'c') && (text[1] == 'O' || text[1] == 'o') &&
         (text[2] == 'M' || text[2] == 'm');
}

}  // namespace

PortChoice ChoosePort(const std::string& text) {
  PortChoice choice;
  if (LooksLikePortName(text)) {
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
  if (MakePrivatePortFolder(device.string(), choice.error)) choice.index = 0;
  return choice;
}
