// The settings store on POSIX: one folder per key path under a root-owned folder (or the folder
// named by KESTREL_SETTINGS_ROOT), one small file per value holding its text. A user who may not
// create the machine's key keeps the value in the user's own store, which is read first. Below a
// store's root nothing is followed through a link, and nothing is written through a name that is
// already taken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "settings/settings_store_system.h"

namespace {

constexpr const char* DefaultMachineRoot = "/var/lib/kestrel/settings";
// A value larger than this was not written by the program; it reads as empty like any non-text.
constexpr size_t MaxValueBytes = 64 * 1024;
// Only a folder full of planted names takes this many; the write then fails rather than loop.
constexpr int TemporaryNameTries = 100;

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

// The folders of a key below the store's root: "Software\Palvex\Kestrel\" is Software, Palvex,
// Kestrel.
std::vector<std::string> KeyFolders(uint8_t keyIndex) {
  std::vector<std::string> folders;
  std::string part;
  for (const char* c = SettingsKeyPath(keyIndex); *c; ++c) {
    if (*c != '\\') {
      part += *c;
    } else if (!part.empty()) {
      folders.push_back(part);
      part.clear();
    }
  }
  return folders;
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

// An open folder or file, closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  const int fd;
};

// The key's folder, or -1 when it is missing, cannot be made or is refused. The store's root is
// where the environment puts it, links and all; below it the store makes every folder itself, so
// a link there was planted by somebody else and is never followed (a reader would take their
// value, a writer would write, or remove a value, wherever it leads). With a mode, missing folders
// are made with it.
int OpenKey(const std::string& root, uint8_t keyIndex, std::optional<mode_t> createMode) {
  if (createMode && !MakeFolders(root, *createMode)) return -1;
  int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& part : KeyFolders(keyIndex)) {
    if (folder < 0) return -1;
    // An existing folder is as good as a new one; whatever stands there is checked on opening.
    if (createMode) mkdirat(folder, part.c_str(), *createMode);
    const int next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(folder);
    folder = next;
  }
  return folder;
}

// The key's folder in the scope's store as OpenKey gives it; -1 too when the user has no store, or
// when the value's name could not be a file name in the folder.
int OpenScopeKey(SettingsScope scope, uint8_t keyIndex, const std::string& name,
                 std::optional<mode_t> createMode) {
  const std::string root = scope == SettingsScope::Machine ? MachineRoot() : UserRoot();
  if (root.empty() || !UsableValueName(name)) return -1;
  return OpenKey(root, keyIndex, createMode);
}

// Nothing when the store holds no such value; the empty text for a value that is not text.
std::optional<std::string> ReadValue(int key, const std::string& name) {
  // Non-blocking, so that a FIFO put in place of a value cannot stall start-up.
  const Descriptor file(
      openat(key, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  // The store writes no links: one in a value's place leads to somebody else's text.
  if (file.fd < 0) return errno == ELOOP ? std::optional<std::string>("") : std::nullopt;
  std::string text;
  struct stat info;
  bool isText = fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[4096];
  while (isText) {
    ssize_t count = read(file.fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 || text.size() + count > MaxValueBytes) isText = false;
    if (isText) text.append(buffer, count);
  }
  // A value that is not text is read as empty (port 0) rather than ending start-up.
  if (!isText || text.find('\0') != std::string::npos) return "";
  return text;
}

// A fresh file beside the value, so that the rename stays in the key's folder. O_EXCL with
// O_NOFOLLOW never opens what already lies at the name: whoever may write the folder could have
// put a link there to a file of root's, or a file of their own that would become the value. A
// taken name is retried with a random suffix. -1 with errno set when no file can be created.
int CreateTemporary(int key, const std::string& name, mode_t mode, std::string& temporary) {
  std::optional<std::random_device> random;
  for (int tries = 0; tries < TemporaryNameTries; ++tries) {
    temporary = name + ".new." + std::to_string(getpid());
    if (tries > 0) {
      if (!random) random.emplace();
      temporary += "." + std::to_string((*random)());
    }
    const int fd =
        openat(key, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || (errno != EEXIST && errno != ELOOP)) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::optional<std::string> SystemReadValue(SettingsScope scope, uint8_t keyIndex,
                                           const std::string& name) {
  const Descriptor key(OpenScopeKey(scope, keyIndex, name, std::nullopt));
  if (key.fd < 0) return std::nullopt;
  return ReadValue(key.fd, name);
}

// NoKey also when a folder of the key is a planted link, or when the key's folder takes no new
// file (no write access to it).
ValueWrite SystemStoreValue(SettingsScope scope, uint8_t keyIndex, const std::string& name,
                            const std::string& value) {
  const StoreModes modes = scope == SettingsScope::Machine ? MachineModes : UserModes;
  const Descriptor key(OpenScopeKey(scope, keyIndex, name, modes.folder));
  if (key.fd < 0) return ValueWrite::NoKey;
  std::string temporary;
  const int fd = CreateTemporary(key.fd, name, modes.file, temporary);
  if (fd < 0 && errno != EEXIST) return ValueWrite::NoKey;
  if (fd >= 0) {
    // Written beside the value and renamed over it, so a reader never sees half a value.
    bool written = write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    written = close(fd) == 0 && written;
    if (written && renameat(key.fd, temporary.c_str(), key.fd, name.c_str()) == 0) {
      return ValueWrite::Stored;
    }
    unlinkat(key.fd, temporary.c_str(), 0);
  }
  // A full disk, say, or every temporary name taken.
  return ValueWrite::NotStored;
}

void SystemRemoveValue(SettingsScope scope, uint8_t keyIndex, const std::string& name) {
  const Descriptor key(OpenScopeKey(scope, keyIndex, name, std::nullopt));
  if (key.fd >= 0) unlinkat(key.fd, name.c_str(), 0);
}
