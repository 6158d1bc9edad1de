// Port folder and fixed device paths of ports on POSIX systems.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "serial/port_names.h"

namespace {

// Device families of the fixed rule, 32 ports each, in COM order.
struct FixedRange {
  const char* deviceName;
  int32_t firstIndex;
};
constexpr int32_t PortsPerRange = 32;
constexpr std::array<FixedRange, 3> FixedRanges{{{"ttyS", 0}, {"ttyUSB", 32}, {"ttyACM", 64}}};

// Where a desktop session keeps per-user runtime files; without a session the usual place of
// that folder, and without that a private folder in the temporary folder.
std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  std::string userRun = "/run/user/" + std::to_string(getuid());
  std::error_code error;
  if (std::filesystem::is_directory(userRun, error)) return userRun;
  return (std::filesystem::temp_directory_path(error) / ("kestrel-" + std::to_string(getuid())))
      .string();
}

}  // namespace

std::string PortFolder() {
  const char* folder = std::getenv("KESTREL_PORTS");
  if (folder && *folder) return folder;
  return RuntimeFolder() + "/kestrel/ports";
}

std::string PortLinkPath(int32_t index) {
  return PortFolder() + "/com" + std::to_string(index + 1);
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
