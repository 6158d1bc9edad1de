// Device search: wake the bootloader on the freshly opened port and wait for its identification;
// what the device said about itself, for the front end.
#pragma once

#include <cstdint>

#include "engine/run_events.h"
#include "engine/update_session.h"

struct RunState;

SearchResult SearchDevice(RunState& run);
uint8_t WakeByteOf(uint8_t wakeSelector);
// The identified device with the codes of the image chosen for it.
Identification IdentificationOf(const RunState& run);
