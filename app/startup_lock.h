// The single-instance lock of start-up: held from start to exit, so a second copy of the program
// finds it taken and leaves the first one alone.
#pragma once

#include <string>

enum class InstanceLock {
  Acquired,       // this process holds the lock until ReleaseInstanceLock
  HeldElsewhere,  // another instance runs
  Unavailable,    // no lock could be made: start-up goes on without the guard
};

// The lock's name: on POSIX a file of this name in the user's runtime folder, on Windows the named
// mutex of this name in the user's session.
constexpr const char* InstanceLockName = "KESTREL.MUTEX";

// On POSIX the lock file's path (empty when there is no runtime folder), on Windows the name.
std::string InstanceLockPath();
InstanceLock AcquireInstanceLock();
// Does nothing unless this process holds the lock.
void ReleaseInstanceLock();
