// The station's dashboard: on a terminal a full screen redrawn in place, one row per port with its
// state in words and colour, its unit, progress or outcome and hint, and the shift's counters; on
// a pipe or a file one line per event. Texts only: the console's own calls are elsewhere.
#pragma once

#include <string>
#include <vector>

#include "cli/station_port.h"
#include "cli/station_shift.h"

struct DashboardFrame {
  std::string station;  // the station's name
  std::string profile;  // the build it writes: "Kestrel Updater 3.1, 2026-03-01"
  std::string clock;    // local time "08:15:02"
  ShiftFigures shift;
  std::vector<PortView> ports;  // in key order: the first port has key 1
  bool stopping = false;
};

// The screen for a terminal of width x height characters: from the top left, every line cleared
// to its end, the rest of the screen cleared. Ports that do not fit are summed up in a last row.
std::string DashboardScreen(const DashboardFrame& frame, int width, int height);

// What puts a terminal into the dashboard's own screen and back.
std::string DashboardEnter();
std::string DashboardLeave();
// The bell, rung on a failure (and on a pass when asked).
constexpr const char* Bell = "\a";

// The key of the port at `index` (0-based), or 0 when it has none: 1-9, then b-p (never a or q).
char PortKey(size_t index);
// The port index a key names, or -1.
int PortOfKey(char key);

// One line of the event log on a pipe: "08:15:02 COM3 PASS 18F26k80, CAN-NODE: Program Ok
// (passed 3  failed 0 ...)", with its newline.
std::string EventLine(const std::string& clock, const PortView& port, const ShiftFigures& shift);
