// Port folder and fixed device paths of ports on POSIX systems.
#include <sys/stat.h>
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

}  // namespace

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  std::string userRun = "/run/user/" + std::to_string(getuid());
  std::error_code error;
  if (std::filesystem::is_directory(userRun, error)) return userRun;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  std::string fallback = (temporary / ("kestrel-" + std::to_string(getuid()))).string();
  mkdir(fallback.c_str(), 0700);
  return fallback;
}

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
