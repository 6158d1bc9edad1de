// The single-instance lock on POSIX: an flock on a file in the user's runtime folder, which the
// system drops by itself if the program dies.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "app/startup_lock.h"
#include "platform/runtime_folder.h"

namespace {

int heldLock = -1;

}  // namespace

std::string InstanceLockPath() {
  const std::string folder = RuntimeFolder();
  return folder.empty() ? "" : folder + "/" + InstanceLockName;
}

// A link in place of the lock file is not followed: it would create or lock a file elsewhere.
InstanceLock AcquireInstanceLock() {
  int fd = open(InstanceLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
