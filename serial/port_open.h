// Opening the configured port with the device link's line settings (115200 8N2, DTR and RTS
// cleared) and handing a port that cannot be used to whoever tells the user.
#pragma once

#include <cstdint>

#include "serial/port_table.h"

extern int16_t OpenedPort;
extern uint32_t LinkBaudRate;

// Ready when the port is usable or nothing had to be done; otherwise why it is not, which has
// also gone to the failure sink.
PortFailure OpenConfiguredPort();

// Who tells the user of a port that cannot be used: the windows' status display, after the
// message box of a refused configuration.
using PortFailureSink = void (*)(const PortFailure& failure);
void SetPortFailureSink(PortFailureSink sink);

// OpenedPort 0, the link's baud rate and no failure sink: the state at program start.
void ResetPortOpening();
