// The single-instance lock on POSIX: an flock on a file in the user's runtime folder, which the
// system drops by itself if the program dies.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/startup_lock.h"

namespace {

int heldLock = -1;

// Where a desktop session keeps per-user runtime files; without a session, a private folder in
// the temporary folder.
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

}  // namespace

std::string InstanceLockPath() {
  return RuntimeFolder() + "/KESTREL.MUTEX";
}

InstanceLock AcquireInstanceLock() {
  int fd = open(InstanceLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return InstanceLock::Unavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    heldLock = fd;
    return InstanceLock::Acquired;
  }
  const bool held = errno == EWOULDBLOCK;
  close(fd);
  return held ? InstanceLock::HeldElsewhere : InstanceLock::Unavailable;
}

void ReleaseInstanceLock() {
  if (heldLock < 0) return;
  flock(heldLock, LOCK_UN);
  close(heldLock);
  heldLock = -1;
}
