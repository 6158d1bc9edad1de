// Attempts for the records tests: one with a distinct value in every column, and plain ones of a
// station and port.
#pragma once

#include <string>

#include "records/attempt.h"

namespace records {

// Every field set, none at its default, each text different.
Attempt FullAttempt();
// A short attempt of a station's port, written (outcome 0) or failed.
Attempt StationAttempt(const std::string& station, const std::string& port, bool written);

}  // namespace records
