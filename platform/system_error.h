// The system's own words for an error code of this platform's API, for the failures that keep the
// system's message (a port that cannot be opened, a socket that cannot be bound).
#pragma once

#include <cstdint>
#include <string>

// One line without the trailing line break; "error <code>" when the system has no text for it.
std::string SystemErrorText(uint32_t code);
