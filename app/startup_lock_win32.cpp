// The single-instance lock on Windows: a named mutex in the session's own namespace, owned from
// creation to exit; the system closes it if the program dies.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "app/startup_lock.h"

namespace {

HANDLE heldLock = nullptr;

}  // namespace

std::string InstanceLockPath() {
  return InstanceLockName;
}

InstanceLock AcquireInstanceLock() {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, InstanceLockPath().c_str());
  // Read at once: any later call may change the last error.
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    if (mutex) CloseHandle(mutex);
    return InstanceLock::HeldElsewhere;
  }
  if (!mutex) return InstanceLock::Unavailable;
  heldLock = mutex;
  return InstanceLock::Acquired;
}

void ReleaseInstanceLock() {
  if (!heldLock) return;
  ReleaseMutex(heldLock);
  CloseHandle(heldLock);
  heldLock = nullptr;
}
