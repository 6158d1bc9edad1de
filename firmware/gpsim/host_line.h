// The host's side of the simulated chip's serial line and of its control: a pseudo-terminal that
// the updater opens as its port, and a named pipe that takes one command a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HostLine {
 public:
  HostLine() = default;
  HostLine(const HostLine&) = delete;
  HostLine& operator=(const HostLine&) = delete;
  ~HostLine();

  // Opens the pseudo-terminal and the control pipe in the folder, and writes the terminal's path
  // into the file "port" there once both are ready.
  bool Open(const std::string& folder, std::string& error);

  // What the updater has sent since the last call; never waits.
  std::vector<uint8_t> TakeSent();
  // Hands bytes the chip sent to the updater.
  void Deliver(const std::vector<uint8_t>& bytes);
  // The whole command lines that came since the last call; never waits.
  std::vector<std::string> TakeCommands();

 private:
  int master_ = -1;
  // Kept open so that the updater may close and reopen its end without the line hanging up.
  int slave_ = -1;
  int control_ = -1;
  std::string pendingCommand_;
};

// Writes the file whole or not at all (the reader waits for the name to appear).
bool WriteFileAtomically(const std::string& path, const std::string& text);
