// Status and result presentation: the outcome and interim texts of an update, shown in the active
// main window in that window's own way, and the status-bar panel indices of the windows.
#pragma once

#include <cstdint>

#include "forms/colors.h"

void ShowStatus(const char* text, TColor color, uint8_t outcome);
void ShowProgress(const char* text, TColor color);

// The status-bar panels of the Updater and Upgrade windows; the first one shows the port. The
// Upgrade window shows the device in the panel that the Updater window gives to the info.
constexpr int MessagePanel = 1;
constexpr int DevicePanel = 2;
constexpr int InfoPanel = 3;
constexpr int UpgradeDevicePanel = 3;

// Receives every outcome of ShowStatus (the UDP notifier); null when there is none.
using OutcomeHook = void (*)(uint8_t outcome);
void SetOutcomeHook(OutcomeHook hook);

// Tells the user of a configured port that cannot be used: the message box of a refused
// configuration ("Unable to configure the serial port", "Unable to set the time-out parameters",
// caption "Error"), then "Invalid Port Com" in red through ShowStatus.
void ConnectPortStatus();
// A modal message box with the port's texts; the code of the button pressed.
int PortMessageBox(const char* text, const char* caption, unsigned flags);

// Start-of-program value: no hook.
void ResetStatusState();
