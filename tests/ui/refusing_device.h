// A device on a pseudo-terminal, linked as com1 in the port folder, that refuses ('N') every byte
// from inside message processing, so a search runs through its tries at once; or stays silent.
#pragma once

#include <string>

class RefusingDevice {
 public:
  RefusingDevice(const std::string& portFolder, bool silent = false);
  ~RefusingDevice();
  RefusingDevice(const RefusingDevice&) = delete;
  RefusingDevice& operator=(const RefusingDevice&) = delete;

  std::string path;  // the device path of the pseudo-terminal
  // Bytes received so far (read during message processing).
  int received = 0;

 private:
  void Answer();

  int master = -1;
  int hook = 0;
  bool silent;
};
