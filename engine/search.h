// Device search: wake the bootloader on the freshly opened configured port and wait for its
// identification; what the device said about itself, for the front end.
#pragma once

#include <cstdint>

#include "engine/run_events.h"

// The Upgrade tool family wakes its bootloaders with a byte of its own.
constexpr uint8_t UpgradeWakeSelector = 3;
extern uint8_t WakeSelector;

// 0 found, -1 port not usable (also a line that echoes what is sent), -2 no answer after 100
// tries (or an identification that cannot be read), -3 stopped by the operator.
int16_t SearchDevice();
uint8_t WakeByte();
// The identified device with the codes of the image chosen for it.
Identification CurrentIdentification();
