// Status and result presentation: the outcome and interim texts of an update, shown in the active
// main window in that window's own way, and the status-bar panel indices of the windows.
#pragma once

#include <cstdint>

#include "forms/colors.h"

void ShowStatus(const char* text, TColor color, uint8_t outcome);
void ShowProgress(const char* text, TColor color);

extern uint8_t UpdaterSetupPending;
extern int MessagePanel;
extern int DevicePanel;
extern int InfoPanel;

// Receives every outcome of ShowStatus (the UDP notifier); null when there is none.
using OutcomeHook = void (*)(uint8_t outcome);
void SetOutcomeHook(OutcomeHook hook);

// Tells the user of a configured port that cannot be used: the message box of a refused
// configuration ("Unable to configure the serial port", "Unable to set the time-out parameters",
// caption "Error"), then "Invalid Port Com" in red through ShowStatus.
void ConnectPortStatus();
// A modal message box with the port's texts; the code of the button pressed.
int PortMessageBox(const char* text, const char* caption, unsigned flags);

// Start-of-program values: setup pending, panels 1, 2, 3, no hook.
void ResetStatusState();
