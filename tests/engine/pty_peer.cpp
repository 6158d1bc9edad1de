// The scripted pty bootloader of the engine's exchange tests.
#include "pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "serial/port_table.h"

namespace {

// Generous: a test that loses its peer fails instead of hanging.
constexpr int ReadTimeoutMs = 10000;

bool ReadExactly(int fd, uint8_t* buffer, int count) {
  int got = 0;
  while (got < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ReadTimeoutMs) <= 0) return false;
    ssize_t n = read(fd, buffer + got, count - got);
    if (n <= 0) return false;
    got += static_cast<int>(n);
  }
  return true;
}

}  // namespace

PtyPeer::PtyPeer() {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  termios raw{};
  tcgetattr(slave_, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave_, TCSANOW, &raw);
  char pattern[] = "/tmp/kestrel-engine-XXXXXX";
  folder_ = mkdtemp(pattern);
  std::filesystem::create_symlink(ptsname(master_), folder_ + "/com1");
  setenv("KESTREL_PORTS", folder_.c_str(), 1);
  if (table_.OpenPort(0, {115200, 0, 2, 8}) == nullptr) {
    throw std::runtime_error("OpenPort failed");
  }
}

PtyPeer::~PtyPeer() {
  if (thread_.joinable()) thread_.join();
  table_.ClosePort(0);
  if (master_ >= 0) close(master_);
  close(slave_);
  std::filesystem::remove_all(folder_);
}

void PtyPeer::Run(std::vector<PeerStep> steps) {
  thread_ = std::thread([this, steps = std::move(steps)] {
    for (const PeerStep& step : steps) {
      std::vector<uint8_t> frame(step.frameBytes);
      if (!ReadExactly(master_, frame.data(), step.frameBytes)) return;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(frame);
      }
      if (!step.lead.empty()) Send(step.lead);
      std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
      if (!step.reply.empty()) Send(step.reply);
    }
  });
}

std::vector<std::vector<uint8_t>> PtyPeer::Frames() {
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

void PtyPeer::Send(const std::vector<uint8_t>& bytes) {
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("pty write failed");
  }
}

bool PtyPeer::Quiet(int ms) {
  pollfd p{master_, POLLIN, 0};
  return poll(&p, 1, ms) == 0;
}

void PtyPeer::Vanish() {
  if (thread_.joinable()) thread_.join();
  close(master_);
  master_ = -1;
}
