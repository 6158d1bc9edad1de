// The COMn texts of ports, the same on every platform.
#include "serial/port_names.h"

#include <cctype>
#include <charconv>

#include "serial/port_table.h"

int32_t PortIndexFromName(const std::string& name) {
  if (name.size() < 4) return -1;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return -1;
  }
  int32_t number = 0;
  const char* end = name.data() + name.size();
  auto [rest, error] = std::from_chars(name.data() + 3, end, number);
  if (error != std::errc() || rest != end || number < 1 || number > MaxPortIndex + 1) return -1;
  return number - 1;
}

std::string PortName(int32_t index) {
  return "COM" + std::to_string(index + 1);
}
