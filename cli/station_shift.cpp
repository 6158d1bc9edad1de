// Counting a station's shift.
#include "cli/station_shift.h"

#include <cstdio>

void ShiftCounters::Count(AttemptEnd end) {
  if (end == AttemptEnd::Passed) {
    ++passed_;
  } else if (end != AttemptEnd::NoDevice && end != AttemptEnd::PortUnusable) {
    ++failed_;
  }
}

ShiftFigures ShiftCounters::Figures(Clock::time_point now) const {
  ShiftFigures figures;
  figures.passed = passed_;
  figures.failed = failed_;
  const int units = passed_ + failed_;
  if (units > 0) figures.yield = static_cast<double>(passed_) / units;
  // Less than a minute gives no figure worth showing: one unit would read as hundreds an hour.
  const double hours = std::chrono::duration<double>(now - start_).count() / 3600;
  if (hours >= 1.0 / 60) figures.unitsPerHour = units / hours;
  return figures;
}

std::string ShiftText(const ShiftFigures& f) {
  char text[96];
  std::snprintf(text, sizeof text, "passed %d  failed %d  yield %.1f%%  units/h %.0f", f.passed,
                f.failed, f.yield * 100, f.unitsPerHour);
  return text;
}
