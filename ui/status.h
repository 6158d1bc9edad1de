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

// Hands the serial layer's port reports ("Invalid Port Com") to ShowStatus.
void ConnectPortStatus();

// Start-of-program values: setup pending, panels 1, 2, 3, no hook.
void ResetStatusState();
