// Writing whole texts and replacing control characters.
#include "cli/text_output.h"

bool WriteWhole(std::ostream& out, const std::string& text) {
  try {
    return static_cast<bool>(
        out.write(text.data(), static_cast<std::streamsize>(text.size())).flush());
  } catch (...) {
    return false;
  }
}

std::string ControlsReplaced(const std::string& text, char replacement) {
  std::string replaced = text;
  for (char& c : replaced) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = replacement;
  }
  return replaced;
}
