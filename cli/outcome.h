// Whether the update the CLI ran succeeded, from the engine's outcome of the last run, and the
// outcome in words for a table.
#pragma once

#include <string>

#include "engine/run_events.h"
#include "engine/update_session.h"

// Exit status of updates that all succeeded while the record of a device was lost: the devices
// are written, the record file is not complete.
constexpr int RecordLostStatus = 3;

// The last run wrote its device and, in multi-device mode, no image is left to write.
bool RunSucceeded(const RunResult& last, bool multiDevice, int pendingImages);
bool RunSucceeded(const UpdateSession& session);

// The text the outcome is shown with, without its framing blanks; for an outcome shown without a
// text of its own (no port, no device), the words the window uses for it.
std::string OutcomeWords(const RunResult& result);

// What a failure shown only as " Error !! " was, in words for the operator; empty for any other
// outcome.
std::string FailureCause(const RunResult& result, const DeviceInfoRecord& device);
