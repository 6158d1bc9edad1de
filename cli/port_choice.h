// The port of --port: a COMn name, or a device path that gets a private port folder of its own
// (a com1 link to it, named by KESTREL_PORTS) for as long as the program runs.
#pragma once

#include <cstdint>
#include <string>

struct PortChoice {
  int16_t index = -1;  // the 0-based port index to configure
  std::string error;   // why the text names no usable port; empty when it does
};

// Sets KESTREL_PORTS for a device path, so this must run before any port is opened; the folder
// stays until RemovePrivatePortFolder (cli/port_folder.h).
PortChoice ChoosePort(const std::string& text);
