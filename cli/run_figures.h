// What the CLI counts of each device's run while the window shows it: the program and EEPROM
// bytes the device took, the resends and the time; at the end of every device's run its record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/measured_link.h"
#include "cli/run_record.h"

// Called when a found device's run has ended, with its record.
using DeviceEnded = std::function<void(const DeviceRecord&)>;

// Counts from now on; the records name the configured port, the device it opens and its adapter,
// and carry the line's figures that `line` (when given) measures.
void StartRunFigures(DeviceEnded onEnded, MeasuredLink* line = nullptr);
class UpdateSession;

// Puts the counting between the session and the events of the window that owns it.
void TapRunEvents(UpdateSession& session);
// Hands the session back to the window's events and stops counting.
void StopRunFigures();

// The records of the devices found since StartRunFigures, in order.
const std::vector<DeviceRecord>& DeviceRecords();
double SecondsSinceStart();
void ResetRunFigures();
