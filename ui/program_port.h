// The port of the program whose windows are open: its port table, the device port the windows
// configure and the engine's link over it. One at a time, kept next to the windows it serves.
#pragma once

#include "engine/port_link.h"
#include "serial/port_open.h"
#include "serial/port_table.h"

struct ProgramPort {
  explicit ProgramPort(SystemPlaces places = {}) : ports(std::move(places)) {}

  SerialPorts ports;
  DevicePort device{ports};
  PortLink link{device};
};

// The program port of the windows; one on the system's own devices is made on first use.
ProgramPort& TheProgramPort();
// Replaces the program port with a fresh one (the ports of the old one are closed first): at the
// start of a run of the windows.
ProgramPort& NewProgramPort(SystemPlaces places = {});
// Closes the program port's ports.
void EndProgramPort();
