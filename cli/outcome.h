// Whether the update the CLI ran succeeded, from the engine's outcome of the last run.
#pragma once

#include "engine/run_events.h"

// The last run wrote its device and, in multi-device mode, no image is left to write.
bool RunSucceeded(const RunResult& last, bool multiDevice, int pendingImages);
bool RunSucceeded();
