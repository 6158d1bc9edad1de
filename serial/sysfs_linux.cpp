// The roots of the device tree and the small readings of its files.
#include "serial/sysfs_linux.h"

#include <cctype>
#include <fstream>

#include "serial/discovery_linux.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* SystemSysfsRoot = "/sys";
constexpr const char* SystemDevRoot = "/dev";

struct Roots {
  std::string sysfs = SystemSysfsRoot;
  std::string dev = SystemDevRoot;
};

Roots& TreeRoots() {
  static Roots roots;
  return roots;
}

}  // namespace

const std::string& SysfsRoot() {
  return TreeRoots().sysfs;
}
const std::string& DevRoot() {
  return TreeRoots().dev;
}

void SetSysfsRoot(const std::string& path) {
  TreeRoots().sysfs = path.empty() ? SystemSysfsRoot : path;
}
void SetDevRoot(const std::string& path) {
  TreeRoots().dev = path.empty() ? SystemDevRoot : path;
}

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

fs::path TtyFolder(const std::string& name) {
  return fs::path(SysfsRoot()) / "class/tty" / name;
}

std::string LinkedName(const fs::path& device, const char* link) {
  std::error_code error;
  fs::path target = fs::read_symlink(device / link, error);
  return error ? "" : target.filename().string();
}
