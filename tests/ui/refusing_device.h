// A device on a pseudo-terminal, linked as com1 in the port folder, that refuses ('N') every byte
// from inside message processing, so a search runs through its tries at once; or stays silent.
#pragma once

#include <string>

#include "tests/ui/pty_device.h"

class RefusingDevice : public PtyDevice {
 public:
  explicit RefusingDevice(const std::string& portFolder, bool silent = false);

 private:
  std::vector<uint8_t> Answer(const std::vector<uint8_t>& bytes) override;

  bool silent;
};
