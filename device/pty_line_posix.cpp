// Pseudo-terminals and port-folder links on POSIX systems.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "device/pty_line.h"
#include "serial/port_paths_posix.h"

namespace {

constexpr int QueueSettleMs = 50;

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Bytes pass unchanged in both directions until the updater sets its own line settings.
bool MakeRaw(int fd) {
  termios settings;
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Only the user may place or follow links in a folder of the user's own ports.
bool MakeFolder(const std::string& folder, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    error = "cannot make the port folder " + folder + ": " + failure.message();
    return false;
  }
  chmod(folder.c_str(), S_IRWXU);
  return true;
}

}  // namespace

bool OpenPtyLine(PtyLine& line, std::string& error) {
  line.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.master < 0) {
    error = SystemError("cannot open a pseudo-terminal");
    return false;
  }
  const char* name = nullptr;
  if (grantpt(line.master) != 0 || unlockpt(line.master) != 0 || !(name = ptsname(line.master))) {
    error = SystemError("cannot prepare the pseudo-terminal");
    ClosePtyLine(line);
    return false;
  }
  line.slavePath = name;
  line.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.slave < 0 || !MakeRaw(line.slave) ||
      fcntl(line.master, F_SETFL, fcntl(line.master, F_GETFL) | O_NONBLOCK) != 0) {
    error = SystemError("cannot set up " + line.slavePath);
    ClosePtyLine(line);
    return false;
  }
  return true;
}

bool PlacePortLink(PtyLine& line, int32_t index, std::string& error, std::string& warning) {
  if (!MakeFolder(PortFolder(), error)) return false;
  std::string link = PortLinkPath(index);
  struct stat info;
  if (lstat(link.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) {
      error = link + " exists and is not a link";
      return false;
    }
    std::error_code failure;
    warning = "replacing the link " + link + " -> " +
              std::filesystem::read_symlink(link, failure).string();
    unlink(link.c_str());
  }
  if (symlink(line.slavePath.c_str(), link.c_str()) != 0) {
    error = SystemError("cannot link " + link);
    return false;
  }
  line.linkPath = link;
  return true;
}

// The slave's input queue is shared by every holder, so the device's own slave descriptor shows
// how much of its answer the updater has not read yet. Bytes written to the master reach that
// queue a little later, so an empty queue counts only after a short settling time.
void WaitUntilRead(const PtyLine& line, int timeoutMs) {
  auto start = std::chrono::steady_clock::now();
  auto settled = start + std::chrono::milliseconds(QueueSettleMs);
  auto end = start + std::chrono::milliseconds(timeoutMs);
  int waiting = 0;
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    bool empty = ioctl(line.slave, TIOCINQ, &waiting) != 0 || waiting == 0;
    if ((empty && now >= settled) || now >= end) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ClosePtyLine(PtyLine& line) {
  if (!line.linkPath.empty()) {
    std::error_code failure;
    if (std::filesystem::read_symlink(line.linkPath, failure).string() == line.slavePath) {
      unlink(line.linkPath.c_str());
    }
    line.linkPath.clear();
  }
  if (line.slave >= 0) close(line.slave);
  if (line.master >= 0) close(line.master);
  line.slave = line.master = -1;
}
