// The run of kestrel-device: serve the simulated bootloader on a pseudo-terminal until a signal,
// the vanishing fault or the end of the line of devices, then leave the summary and files behind.
#pragma once

#include "device/device_options.h"

// The process's exit status: 0 after a normal end, 1 when the line or an output failed.
int RunSimulatedDevice(const DeviceOptions& options);
