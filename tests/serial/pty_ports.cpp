// Test pseudo-terminals behind a private port folder.
#include "pty_ports.h"

#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

// mkdtemp fills in the XXXXXX of the pattern in place, so the pattern must be a writable buffer;
// KESTREL_PORTS then names the new folder.
PtyPorts::PtyPorts() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-ports-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  setenv("KESTREL_PORTS", folder_.c_str(), 1);
}

PtyPorts::~PtyPorts() {
  for (TestPty* pty : ptys_) {
    if (pty->master >= 0) close(pty->master);
    close(pty->slave);
    delete pty;
  }
  unsetenv("KESTREL_PORTS");
  // remove_all deletes the comN links themselves without following them to the pseudo-terminals.
  std::filesystem::remove_all(folder_);
}

TestPty& PtyPorts::Add(int32_t index) {
  auto* pty = new TestPty;
  char name[128];
  if (openpty(&pty->master, &pty->slave, name, nullptr, nullptr) != 0) {
    delete pty;
    throw std::runtime_error("openpty failed");
  }
  termios raw;
  // Raw mode on the slave stops echo and line editing, so bytes pass between the ends unchanged.
  tcgetattr(pty->slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(pty->slave, TCSANOW, &raw);
  pty->path = name;
  ptys_.push_back(pty);
  Link(index, pty->path);
  return *pty;
}

void PtyPorts::Link(int32_t index, const std::string& target) {
  // The index is zero-based: index 0 becomes com1.
  std::filesystem::create_symlink(target, folder_ + "/com" + std::to_string(index + 1));
}

// The timeout applies to each wait, not in total, and a timeout or a failed read returns fewer
// than count bytes.
std::string ReadMaster(const TestPty& pty, size_t count, int timeoutMs) {
  std::string bytes;
  while (bytes.size() < count) {
    pollfd input{pty.master, POLLIN, 0};
    if (poll(&input, 1, timeoutMs) <= 0) break;
    char buffer[256];
    ssize_t got = read(pty.master, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}
