// The far end of a COM port in the Wine tests: kestrel-device on a pseudo-terminal, or a
// pseudo-terminal with nothing behind it, in a folder of its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class TestDevice {
 public:
  // kestrel-device with these arguments, its link com1 in folder/ports; without arguments a
  // silent pseudo-terminal, also linked as com1.
  TestDevice(const std::string& folder, const std::vector<std::string>& args);
  ~TestDevice();
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  // The pseudo-terminal's path; empty when it could not be made (then error() says why).
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  // The environment that gives a Linux program the port COM1 and settings of its own.
  std::vector<std::string> LinuxEnvironment() const;

  // Ends the device, which then writes its memories and summary; returns the summary.
  std::string Stop();

 private:
  std::string folder_;
  std::string path_;
  std::string error_;
  pid_t device_ = -1;
  int master_ = -1;
  int slave_ = -1;
};
