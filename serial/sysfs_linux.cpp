// The small readings of the device tree's files.
#include "serial/sysfs_linux.h"

#include <cctype>
#include <fstream>

namespace fs = std::filesystem;

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

fs::path TtyFolder(const SystemPlaces& places, const std::string& name) {
  return fs::path(places.sysfsRoot) / "class/tty" / name;
}

std::string LinkedName(const fs::path& device, const char* link) {
  std::error_code error;
  fs::path target = fs::read_symlink(device / link, error);
  return error ? "" : target.filename().string();
}
