// The runtime folder, the port folder and the fixed device paths of ports on POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "serial/port_names.h"

namespace {

// Device families of the fixed rule, 32 ports each, in COM order.
struct FixedRange {
  const char* deviceName;
  int32_t firstIndex;
};
constexpr int32_t PortsPerRange = 32;
constexpr std::array<FixedRange, 3> FixedRanges{{{"ttyS", 0}, {"ttyUSB", 32}, {"ttyACM", 64}}};

// A folder that no one but this user can have put there or changed: not a link, ours, and closed
// to everybody else.
bool IsPrivateFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 0777) == S_IRWXU;
}

std::string ChooseRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  std::string userRun = "/run/user/" + std::to_string(getuid());
  std::error_code error;
  if (std::filesystem::is_directory(userRun, error)) return userRun;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  return error ? "" : TemporaryRuntimeFolder(temporary.string());
}

// The lock, the port folder and the CLI must all find the same folder, even a fresh one.
std::optional<std::string> ChosenRuntimeFolder;

}  // namespace

std::string RuntimeFolder() {
  if (!ChosenRuntimeFolder) ChosenRuntimeFolder = ChooseRuntimeFolder();
  return *ChosenRuntimeFolder;
}

std::string TemporaryRuntimeFolder(const std::string& temporary) {
  const std::string shared =
      (std::filesystem::path(temporary) / ("kestrel-" + std::to_string(getuid()))).string();
  mkdir(shared.c_str(), S_IRWXU);
  if (IsPrivateFolder(shared)) return shared;
  std::string fresh = shared + "-XXXXXX";
  return mkdtemp(fresh.data()) ? fresh : "";
}

void ResetRuntimeFolder() {
  ChosenRuntimeFolder.reset();
}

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
