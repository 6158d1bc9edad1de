// The port folder and the fixed device paths of ports on POSIX systems.
#include "serial/port_paths_posix.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>

#include "platform/runtime_folder.h"
#include "serial/port_table.h"
#include "serial/port_table_system.h"

namespace {

// Device families of the fixed rule, 32 ports each, in COM order.
struct FixedRange {
  const char* deviceName;
  int32_t firstIndex;
};
constexpr int32_t PortsPerRange = 32;
constexpr std::array<FixedRange, 3> FixedRanges{{{"ttyS", 0}, {"ttyUSB", 32}, {"ttyACM", 64}}};

}  // namespace

std::string PortFolder() {
  const char* folder = std::getenv("KESTREL_PORTS");
  if (folder && *folder) return folder;
  const std::string runtime = RuntimeFolder();
  return runtime.empty() ? "" : runtime + "/kestrel/ports";
}

std::string PortLinkPath(int32_t index) {
  const std::string folder = PortFolder();
  return folder.empty() ? "" : folder + "/com" + std::to_string(index + 1);
}

std::string FixedDevicePath(int32_t index, const std::string& devRoot) {
  for (const FixedRange& range : FixedRanges) {
    int32_t number = index - range.firstIndex;
    if (number >= 0 && number < PortsPerRange) {
      return devRoot + "/" + range.deviceName + std::to_string(number);
    }
  }
  return "";
}

std::string SystemPortDevice(int32_t index) {
  if (index < 0 || index > MaxPortIndex) return "";
  std::string link = PortLinkPath(index);
  struct stat info;
  if (!link.empty() && lstat(link.c_str(), &info) == 0) return link;
  return FixedDevicePath(index);
}
