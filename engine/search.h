// Device search: wake the bootloader on the freshly opened configured port and wait for its
// identification; the button states of an update and the identification display.
#pragma once

#include <cstdint>

class TProgressBar;
class TStatusBar;

extern uint8_t WakeSelector;

// 0 found, -1 port not usable, -2 no answer after 100 tries, -3 stopped by the operator.
int16_t SearchDevice(TProgressBar& progressBar, TStatusBar& statusBar);
uint8_t WakeByte();
void ShowUpdateBusy();
void ShowUpdateIdle();
void ShowIdentification();
