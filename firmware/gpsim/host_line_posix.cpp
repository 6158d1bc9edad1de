// The pseudo-terminal and the control pipe on POSIX systems.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "firmware/gpsim/host_line.h"

namespace {

constexpr size_t ReadChunk = 512;

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Bytes pass unchanged until the updater sets its own line settings.
bool MakeRaw(int fd) {
  termios settings;
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

std::vector<uint8_t> ReadAvailable(int fd) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[ReadChunk];
  for (;;) {
    ssize_t count = read(fd, chunk, sizeof chunk);
    if (count <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  return bytes;
}

}  // namespace

HostLine::~HostLine() {
  for (int fd : {master_, slave_, control_}) {
    if (fd >= 0) close(fd);
  }
}

bool HostLine::Open(const std::string& folder, std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const char* name = nullptr;
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      !(name = ptsname(master_))) {
    error = SystemError("cannot open a pseudo-terminal");
    return false;
  }
  std::string slavePath = name;
  slave_ = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0 || !MakeRaw(slave_)) {
    error = SystemError("cannot prepare " + slavePath);
    return false;
  }
  std::string controlPath = folder + "/control";
  unlink(controlPath.c_str());
  if (mkfifo(controlPath.c_str(), S_IRUSR | S_IWUSR) != 0) {
    error = SystemError("cannot make " + controlPath);
    return false;
  }
  // Read and write, so that the pipe never reads as ended between two writers.
  control_ = open(controlPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (control_ < 0) {
    error = SystemError("cannot open " + controlPath);
    return false;
  }
  if (!WriteFileAtomically(folder + "/port", slavePath + "\n")) {
    error = SystemError("cannot write " + folder + "/port");
    return false;
  }
  return true;
}

std::vector<uint8_t> HostLine::TakeSent() {
  return ReadAvailable(master_);
}

void HostLine::Deliver(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count = write(master_, bytes.data() + done, bytes.size() - done);
    // A full terminal queue (nobody reading) loses the rest, as a line without a listener does.
    if (count <= 0) return;
    done += static_cast<size_t>(count);
  }
}

std::vector<std::string> HostLine::TakeCommands() {
  std::vector<uint8_t> bytes = ReadAvailable(control_);
  pendingCommand_.append(bytes.begin(), bytes.end());
  std::vector<std::string> commands;
  size_t end;
  while ((end = pendingCommand_.find('\n')) != std::string::npos) {
    commands.push_back(pendingCommand_.substr(0, end));
    pendingCommand_.erase(0, end + 1);
  }
  return commands;
}

bool WriteFileAtomically(const std::string& path, const std::string& text) {
  std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  return rename(partial.c_str(), path.c_str()) == 0;
}
