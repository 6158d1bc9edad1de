// The settings store on POSIX: one folder per key path under a root-owned folder (or the folder
// named by KESTREL_SETTINGS_ROOT), one small file per value holding its text. A user who may not
// create the machine's key keeps the value in the user's own store, which is read first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "settings/settings_store.h"

namespace {

constexpr const char* DefaultMachineRoot = "/var/lib/kestrel/settings";
// A value larger than this was not written by the program; it reads as empty like any non-text.
constexpr size_t MaxValueBytes = 64 * 1024;

// Nobody but the owner may change a stored port; the user's store is the user's alone.
struct StoreModes {
  mode_t folder;
  mode_t file;
};
constexpr StoreModes MachineModes = {0755, 0644};
constexpr StoreModes UserModes = {0700, 0600};

std::string MachineRoot() {
  const char* root = std::getenv("KESTREL_SETTINGS_ROOT");
  return root && *root ? root : DefaultMachineRoot;
}

// The user's configuration folder by the XDG rule (a relative XDG_CONFIG_HOME is ignored); empty
// when there is no home to keep it in.
std::string UserRoot() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/kestrel";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/kestrel";
  return "";
}

std::string KeyFolder(const std::string& root, uint8_t keyIndex) {
  std::string folder = root;
  std::string part;
  for (const char* c = SettingsKeyPath(keyIndex); *c; ++c) {
    if (*c != '\\') {
      part += *c;
    } else if (!part.empty()) {
      folder += "/" + part;
      part.clear();
    }
  }
  return folder;
}

// A value name becomes a file name, so it must not leave its key's folder.
bool UsableValueName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool MakeFolders(const std::string& path, mode_t mode) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Nothing when the store holds no such value; the empty text for a value that is not text.
std::optional<std::string> ReadValue(const std::string& path) {
  // Non-blocking, so that a FIFO put in place of a value cannot stall start-up.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat info;
  bool isText = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[4096];
  while (isText) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 || text.size() + count > MaxValueBytes) isText = false;
    if (isText) text.append(buffer, count);
  }
  close(fd);
  // A value that is not text is read as empty (port 0) rather than ending start-up.
  if (!isText || text.find('\0') != std::string::npos) return "";
  return text;
}

// False when the key cannot be created or opened for writing (no write access); a value that
// cannot be stored once the key is open is an error for the caller.
bool StoreValue(const std::string& folder, StoreModes modes, const std::string& name,
                const std::string& value) {
  if (!MakeFolders(folder, modes.folder)) return false;
  // Written beside the value and renamed over it, so a reader never sees half a value.
  std::string path = folder + "/" + name;
  std::string temporary = path + ".new." + std::to_string(getpid());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, modes.file);
  if (fd < 0) return false;
  bool written = write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
  written = close(fd) == 0 && written;
  if (written && rename(temporary.c_str(), path.c_str()) == 0) return true;
  // A full disk, say: the value stored before stays.
  unlink(temporary.c_str());
  throw std::runtime_error("Failed to set data for '" + name + "'");
}

}  // namespace

std::string ReadSetting(const std::string& name, uint8_t keyIndex) {
  if (!UsableValueName(name)) return "";
  const std::string userRoot = UserRoot();
  if (!userRoot.empty()) {
    if (auto value = ReadValue(KeyFolder(userRoot, keyIndex) + "/" + name)) return *value;
  }
  return ReadValue(KeyFolder(MachineRoot(), keyIndex) + "/" + name).value_or("");
}

void WriteSetting(const std::string& name, const std::string& value, uint8_t keyIndex) {
  if (!UsableValueName(name)) return;
  const std::string userRoot = UserRoot();
  if (StoreValue(KeyFolder(MachineRoot(), keyIndex), MachineModes, name, value)) {
    // A value the user kept while the machine's key was closed to them would hide this one.
    if (!userRoot.empty()) unlink((KeyFolder(userRoot, keyIndex) + "/" + name).c_str());
    return;
  }
  if (userRoot.empty()) return;
  StoreValue(KeyFolder(userRoot, keyIndex), UserModes, name, value);
}
