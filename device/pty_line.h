// The simulated device's end of a pseudo-terminal: the updater opens the other end (the slave
// path) as its serial port, optionally under a COM name placed in the port folder.
#pragma once

#include <cstdint>
#include <string>

struct PtyLine {
  int master = -1;
  // The device keeps the slave open itself, so that the updater may close and reopen it for
  // every search without the line hanging up in between.
  int slave = -1;
  std::string slavePath;
  std::string linkPath;  // empty: no link placed
};

bool OpenPtyLine(PtyLine& line, std::string& error);
// Links comN (N = index + 1) in the port folder to the slave; a link left behind by an earlier
// run is replaced, with a warning.
bool PlacePortLink(PtyLine& line, int32_t index, std::string& error, std::string& warning);
// Waits up to timeoutMs until the updater has read everything the device sent.
void WaitUntilRead(const PtyLine& line, int timeoutMs);
// Removes the link (if it still leads to this line) and closes both ends.
void ClosePtyLine(PtyLine& line);
