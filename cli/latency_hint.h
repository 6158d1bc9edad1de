// The hint that ends a run whose device's answers came well after the line could have carried
// them: a USB-serial adapter held them, and what lowers that on this platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/link.h"

// The text of the hint, or empty when the answers came in time or were too few to judge. `cure`
// says what the operator can do about it.
std::string LatencyHint(const std::vector<LinkClock::duration>& answerTimes, uint32_t baud,
                        const std::string& cure);
