// The three main windows as a table for tests that hold for each alike: the update and stop
// buttons, the port menu item and where the window shows an outcome; and a small carried image.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/update_session.h"
#include "forms/controls.h"

struct MainWindow {
  std::unique_ptr<TForm> form;
  TButton* update;
  TButton* stop;
  TMenuItem* portMenu;
  std::function<std::string()> outcome;
};

struct WindowCase {
  const char* name;
  MainWindow (*create)();
  const char* success;
  uint8_t keyIndex;  // where the window stores its port
};

std::ostream& operator<<(std::ostream& out, const WindowCase& c);

// The Updater, the Upgrade window of a multi-device build, and the Loader.
extern const WindowCase MainWindows[3];

// A plain 130-byte image in row 0 of the column (0 for chip 66, 1 for chip 67): two full frames,
// a short last one and the fix block.
// The build's images for the window's session, to which CarryImage adds; the windows of the table
// get them when they are made.
void CarryBuildImages(UpdateSession& session);
void CarryImage(int column);
