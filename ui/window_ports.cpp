// Port steps of the main windows.
#include "ui/window_ports.h"

#include <cstdint>

#include "serial/port_open.h"
#include "serial/port_table.h"

void ArrangeFirstOpening() {
  OpenedPort = static_cast<int16_t>(ConfiguredPort - 1);
}

void CloseOpenedPort() {
  if (ConfiguredPort == OpenedPort) ClosePort(ConfiguredPort);
}
