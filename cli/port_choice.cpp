// Turning --port into a port index.
#include "cli/port_choice.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "serial/port_names.h"

namespace fs = std::filesystem;

namespace {

std::string privateFolder;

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
  std::string folder = (fs::temp_directory_path(failure) / "kestrel-cli-XXXXXX").string();
  if (failure || !mkdtemp(folder.data())) {
    choice.error = "cannot make a port folder for " + text;
    return choice;
  }
  privateFolder = folder;
  fs::create_symlink(device, fs::path(folder) / "com1", failure);
  if (failure) {
    RemovePrivatePortFolder();
    choice.error = "cannot link " + text + ": " + failure.message();
    return choice;
  }
  setenv("KESTREL_PORTS", folder.c_str(), 1);
  choice.index = 0;
  return choice;
}

void RemovePrivatePortFolder() {
  if (privateFolder.empty()) return;
  std::error_code ignored;
  fs::remove_all(privateFolder, ignored);
  privateFolder.clear();
}
