// A test's handle on a running kestrel-device.
#include "device_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

constexpr int StartTimeoutMs = 10000;
constexpr int EndTimeoutMs = 10000;

}  // namespace

DeviceProcess::DeviceProcess(const std::vector<std::string>& args) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  std::string program = KESTREL_DEVICE_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  stdout_ = pipeEnds[0];
  if (failed != 0) throw std::runtime_error("cannot start kestrel-device");
  ptyPath_ = ReadLine(StartTimeoutMs);
}

DeviceProcess::~DeviceProcess() {
  if (Wait(0) < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(stdout_);
}

std::string DeviceProcess::ReadLine(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pending_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd input{stdout_, POLLIN, 0};
    if (poll(&input, 1, 100) <= 0) continue;
    char buffer[512];
    ssize_t got = read(stdout_, buffer, sizeof buffer);
    if (got <= 0) break;
    pending_.append(buffer, static_cast<size_t>(got));
  }
  size_t newline = pending_.find('\n');
  std::string line = pending_.substr(0, newline);
  pending_.erase(0, newline == std::string::npos ? pending_.size() : newline + 1);
  return line;
}

void DeviceProcess::ReadRest(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  output_ = pending_;
  while (std::chrono::steady_clock::now() < end) {
    pollfd input{stdout_, POLLIN, 0};
    if (poll(&input, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(stdout_, buffer, sizeof buffer);
    if (got <= 0) break;
    output_.append(buffer, static_cast<size_t>(got));
  }
}

void DeviceProcess::Signal(int signal) {
  kill(pid_, signal);
  Wait(EndTimeoutMs);
}

int DeviceProcess::Wait(int timeoutMs) {
  if (status_ >= 0) return status_;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      ReadRest(EndTimeoutMs);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

UpdaterEnd::UpdaterEnd(const std::string& path) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return;
  termios settings;
  tcgetattr(fd_, &settings);
  cfmakeraw(&settings);
  cfsetspeed(&settings, B115200);
  settings.c_cflag |= CSTOPB | CLOCAL;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSANOW, &settings);
}

UpdaterEnd::~UpdaterEnd() {
  if (fd_ >= 0) close(fd_);
}

void UpdaterEnd::Send(const std::vector<uint8_t>& bytes) {
  if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write to the device failed");
  }
}

std::vector<uint8_t> UpdaterEnd::Receive(size_t count, int timeoutMs) {
  std::vector<uint8_t> bytes;
  while (bytes.size() < count) {
    pollfd input{fd_, POLLIN, 0};
    if (poll(&input, 1, timeoutMs) <= 0 || (input.revents & (POLLHUP | POLLERR))) break;
    uint8_t buffer[512];
    ssize_t got = read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}
