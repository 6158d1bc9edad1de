// --list-ports: the serial ports the port dialog would offer, one a line with the device that
// each opens and its USB adapter, for an operator choosing the ports of a run.
#pragma once

#include <ostream>

// Per port, separated by tabs: name, device, description, then the adapter's USB ids
// ("0403:6001"), serial number, driver and stable path, each "-" where unknown. An empty list is
// said on err. Returns the exit status, 0.
int ListPorts(std::ostream& out, std::ostream& err);
