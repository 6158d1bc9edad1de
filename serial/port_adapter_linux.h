// The adapter of a device on Linux, from the kernel's device tree; for port discovery.
#pragma once

#include <string>

#include "serial/port_adapter.h"
#include "serial/system_places.h"

// The USB device above the tty that `device` (a node or a link to one) leads to, its driver and
// its link in /dev/serial/by-id.
PortAdapter AdapterOfDevice(const SystemPlaces& places, const std::string& device);
