// --list-ports: the serial ports the port dialog would offer, one a line with the device that
// each opens, for an operator choosing the ports of a run.
#pragma once

#include <ostream>

// "COM1<TAB>/dev/ttyS0<TAB>description" per port; an empty list is said on err. Returns the exit
// status, 0.
int ListPorts(std::ostream& out, std::ostream& err);
