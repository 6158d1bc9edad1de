// Opening the configured port with the device link's line settings (115200 8N2, DTR and RTS
// cleared), reporting a port that cannot be used, and showing the port in a status bar.
#pragma once

#include <cstdint>

class TStatusBar;

extern int16_t OpenedPort;
extern uint32_t LinkBaudRate;

void OpenConfiguredPort();
void ShowPortPanel(TStatusBar& statusBar);

// Where "Invalid Port Com" goes: the status display of the windows (text, colour, outcome).
using PortStatusSink = void (*)(const char* text, int32_t color, uint8_t outcome);
void SetPortStatusSink(PortStatusSink sink);

// OpenedPort 0, the link's baud rate and no status sink: the state at program start.
void ResetPortOpening();
