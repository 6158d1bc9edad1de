// The counters of a station's shift: units passed and failed since it started, the yield and the
// units per hour, as the dashboard and every record line show them.
#pragma once

#include <chrono>
#include <string>

#include "cli/station_port.h"

struct ShiftFigures {
  int passed = 0;
  int failed = 0;           // failed, stopped or gone while being written
  double yield = 0;         // passed of all units, 0..1; 0 before the first unit
  double unitsPerHour = 0;  // units that ended, over the time since the start
};

class ShiftCounters {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ShiftCounters(Clock::time_point start) : start_(start) {}
  // An attempt that found a device ended.
  void Count(AttemptEnd end);
  ShiftFigures Figures(Clock::time_point now) const;

 private:
  Clock::time_point start_;
  int passed_ = 0;
  int failed_ = 0;
};

// "passed 12  failed 1  yield 92.3%  units/h 240".
std::string ShiftText(const ShiftFigures& figures);
