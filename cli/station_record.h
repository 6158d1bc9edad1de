// A station's record line of an attempt: the device's record as the run made it, with the
// station's name, the port as the station serves it with its USB adapter, how the attempt ended
// and the shift's counters at that moment added at its end.
#pragma once

#include <string>

#include "cli/station_port.h"
#include "cli/station_shift.h"

struct StationFields {
  std::string station;
  std::string port;          // as served: "COM3", "usb:A50285BI"
  std::string portIdentity;  // "0403:6001 A50285BI"; empty when none is known
  AttemptEnd end = AttemptEnd::Failed;
  ShiftFigures shift;
};

// The record (one JSON object, with or without its newline) with the station's fields, and a
// newline.
std::string StationRecordLine(const std::string& record, const StationFields& fields);
