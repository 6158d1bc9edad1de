// A device's figures of the line: program and EEPROM bytes per second, the share of the 8N2 wire
// time in the time its programming took, and the median time from a frame's last byte on the
// wire to the device's answer.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/measured_link.h"
#include "cli/port_summary.h"
#include "cli/run_record.h"

// The line's counts at the moments that divide a device's run.
struct DevicePhases {
  size_t firstAnswer = 0;              // answer times before the device's search
  std::optional<LineCounts> program;   // the device entered programming
  std::optional<LineCounts> eeprom;    // its first EEPROM frame went out
  std::optional<LineCounts> finished;  // its run ended
};

struct LineFigures {
  double programBytesPerSecond = 0;
  double eepromBytesPerSecond = 0;
  double wireShare = 0;  // the bytes' wire time over the time taken: 1 is the line's limit
  double medianAnswerMs = 0;
  int answers = 0;  // frames that got an answer
};

// Zero for what the device did not reach: a run that never programmed has no rates.
LineFigures FiguresOf(const DevicePhases& phases, int32_t programBytes, int32_t eepromBytes,
                      const std::vector<LinkClock::duration>& answerTimes, uint32_t baud);

// A port's figures over its devices: bytes per second of writing and the share of the wire time
// in it, each device weighing by its time of writing, and the median of all the port's answers.
void AddPortFigures(PortSummary& summary, const std::vector<DeviceRecord>& devices,
                    const std::vector<LinkClock::duration>& answerTimes);
