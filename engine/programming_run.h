// The programming run after a successful search: version, image, size and suitability checks,
// programming mode, the write itself and its outcome; multi-device follow-ups.
#pragma once

#include "engine/update_session.h"

struct RunState;

ProgramOutcome ProgramDevice(RunState& run);
