// Sleeping until a time of the monotonic clock: the system's sleeps may end a little before the
// time asked for (Windows rounds them to its timer), so a wait's slice would be cut short.
#pragma once

#include <chrono>

// Returns once the steady clock has reached the time, not before.
void SleepUntilDeadline(std::chrono::steady_clock::time_point deadline);
