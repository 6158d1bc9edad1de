// One port's result in a run over several ports: what a per-port run hands to the program that
// started it as one machine line (never part of the operator's texts), and the table of all ports.
#pragma once

#include <string>
#include <vector>

struct PortSummary {
  std::string port;
  std::string device;   // "18F26k80, board Xyz, bootloader 12"; "-" when no device was found
  std::string outcome;  // "Program Ok", "Device not Found", "ended by signal 9 (Killed)" ...
  long bytes = 0;       // program and EEPROM bytes written, over all devices of the port
  int resends = 0;
  double seconds = 0;
  bool succeeded = false;
  // The line: bytes written per second of writing, the share of the 8N2 wire time in that time,
  // the median time from a frame's last byte to its answer. 0 where no device was written to.
  double bytesPerSecond = 0;
  double wireShare = 0;
  double medianAnswerMs = 0;
};

// The summary as the machine line, with its newline; the port is not part of it.
std::string SummaryLine(const PortSummary& summary);
// Reads a machine line into summary (leaving its port); false when the text is none.
bool ReadSummaryLine(const std::string& line, PortSummary& summary);

// The table the operator sees at the end: a header and one aligned row per port.
std::string SummaryTable(const std::vector<PortSummary>& ports);
