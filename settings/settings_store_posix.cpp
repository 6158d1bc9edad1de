// The settings store on POSIX: one folder per key path under a root-owned folder (or the folder
// named by KESTREL_SETTINGS_ROOT), one small file per value holding its text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "settings/settings_store.h"

namespace {

constexpr const char* DefaultRoot = "/var/lib/kestrel/settings";
// A value larger than this was not written by the program; it reads as empty like any non-text.
constexpr size_t MaxValueBytes = 64 * 1024;

std::string SettingsRoot() {
  const char* root = std::getenv("KESTREL_SETTINGS_ROOT");
  return root && *root ? root : DefaultRoot;
}

std::string KeyFolder(uint8_t keyIndex) {
  std::string folder = SettingsRoot();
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

bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string ReadSetting(const std::string& name, uint8_t keyIndex) {
  if (!UsableValueName(name)) return "";
  std::string path = KeyFolder(keyIndex) + "/" + name;
  // Non-blocking, so that a FIFO put in place of a value cannot stall start-up.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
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

void WriteSetting(const std::string& name, const std::string& value, uint8_t keyIndex) {
  if (!UsableValueName(name)) return;
  std::string folder = KeyFolder(keyIndex);
  if (!MakeFolders(folder)) return;
  // Written beside the value and renamed over it, so a reader never sees half a value.
  std::string path = folder + "/" + name;
  std::string temporary = path + ".new." + std::to_string(getpid());
  // No file can be made in the key (no write access): the key cannot be opened, nothing is said.
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool written = write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
  written = close(fd) == 0 && written;
  if (written && rename(temporary.c_str(), path.c_str()) == 0) return;
  // The key was open but the value could not be stored (a full disk, say): that is an error for
  // the caller, and the value stored before stays.
  unlink(temporary.c_str());
  throw std::runtime_error("Failed to set data for '" + name + "'");
}
