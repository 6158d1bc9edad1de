// What the operator sees of the main window, fed to the screen log: its title, the labels that
// carry texts, the panels of a visible status bar and the progress bars.
#pragma once

#include "forms/controls.h"

// Logs the texts on screen now, then every change of them from here on.
void WatchWindow(TForm& window);
void StopWatchingWindow();

// The name of a status-bar panel in the log: port, message, device, info or "panel N".
std::string PanelPlace(int panel);
