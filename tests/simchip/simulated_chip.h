// A PIC18 simulated by gpsim, running the reference bootloader, its serial line on a
// pseudo-terminal (the kestrel_line module): started, reset, given line damage, and read out.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/e2e/expected_memory.h"

struct GpsimChipSetup {
  std::string gpsim;
  std::string module;      // the kestrel_line module
  std::string bootloader;  // its COD file
  std::string chip;        // gpsim's processor name, e.g. p18f26k22
  double frequency = 18432000;
};

class GpsimChip {
 public:
  GpsimChip() = default;
  GpsimChip(const GpsimChip&) = delete;
  GpsimChip& operator=(const GpsimChip&) = delete;
  ~GpsimChip();

  // Starts gpsim with the chip in a folder of its own (made inside parent); false, with what went
  // wrong, when its line did not come up.
  bool Start(const GpsimChipSetup& setup, const std::string& parent, std::string& error);
  // The pseudo-terminal the updater opens.
  const std::string& Port() const { return port_; }
  // A reset through the chip's MCLR pin, as a reset button gives.
  void Reset();
  // The n-th byte from now (1: the next) on its way to the chip arrives with one bit changed.
  void Damage(int n);
  // The chip's whole flash and data EEPROM as they are now; false when gpsim did not write them.
  bool ReadMemories(Memory& flash, Memory& eeprom);
  // What gpsim printed.
  std::string Log() const;

 private:
  void Command(const std::string& line);

  std::string folder_;
  std::string port_;
  pid_t gpsim_ = -1;
  int dumps_ = 0;
};
