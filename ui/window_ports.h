// The port steps the three main windows share: the first opening they arrange at start, the port
// held still while an update runs, and the closing and storing of the port when the window closes.
#pragma once

#include <cstdint>
#include <functional>

class TMenuItem;
class TStatusBar;

// The configured port's name in the first panel of a status bar ("COM7"), "-----" for none.
void ShowPortPanel(TStatusBar& statusBar);

// Runs an update with the window's port menu item and the port dialog's "&Ok" disabled: a port
// changed mid-write would send the rest of the image elsewhere and leave the device half-written.
// Both return to what they were however the update ends.
void RunWithPortHeld(TMenuItem& portMenu, const std::function<void()>& update);
// Closes the configured port when it is the one opened last, that is when it is open.
void CloseOpenedPort();
// Stores the configured port under the variant's key. A value that cannot be stored is shown once
// and the window closes all the same, instead of refusing to close on every attempt.
void StoreConfiguredPort(uint8_t keyIndex);
