// kestrel-device run as a process by a test: its first line (the pseudo-terminal), the rest of
// its output, its exit status, and the pseudo-terminal opened as the updater opens it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class DeviceProcess {
 public:
  explicit DeviceProcess(const std::vector<std::string>& args);
  ~DeviceProcess();
  DeviceProcess(const DeviceProcess&) = delete;
  DeviceProcess& operator=(const DeviceProcess&) = delete;

  const std::string& PtyPath() const { return ptyPath_; }
  // Sends a signal and collects what the process writes until it ends.
  void Signal(int signal);
  // Waits up to timeoutMs for the end; the exit status, or -1 while it still runs.
  int Wait(int timeoutMs);
  // Everything after the first line, once the process has ended.
  const std::string& Output() const { return output_; }

 private:
  std::string ReadLine(int timeoutMs);
  void ReadRest(int timeoutMs);

  pid_t pid_ = -1;
  int stdout_ = -1;
  int status_ = -1;
  std::string ptyPath_;
  std::string pending_;
  std::string output_;
};

// The pseudo-terminal opened as the updater's port table opens it.
class UpdaterEnd {
 public:
  explicit UpdaterEnd(const std::string& path);
  ~UpdaterEnd();
  UpdaterEnd(const UpdaterEnd&) = delete;
  UpdaterEnd& operator=(const UpdaterEnd&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  void Send(const std::vector<uint8_t>& bytes);
  // Up to count bytes, waiting up to timeoutMs for each further byte.
  std::vector<uint8_t> Receive(size_t count, int timeoutMs = 3000);

 private:
  int fd_ = -1;
};
