// The engine's way to the device and its sense of time: a serial port and the steady clock in the
// programs, a scripted device on a clock of its own in tests.
#pragma once

#include <chrono>
#include <cstdint>

using LinkClock = std::chrono::steady_clock;

class Link {
 public:
  virtual ~Link() = default;

  // Opens the port afresh for a search; a port that cannot be opened is reported by the port
  // layer itself.
  virtual void Open() = 0;
  // Throws away the output still waiting; false when the port is not usable.
  virtual bool Flush() = 0;
  virtual bool IsOpen() = 0;
  // False when the bytes could not be sent (the port is closed or its device gone).
  virtual bool Write(const uint8_t* bytes, int32_t count) = 0;
  // The bytes read, 0 when none are waiting or the port is closed or gone.
  virtual int32_t Read(uint8_t* buffer, int32_t limit) = 0;
  // Sleeps up to the time until input arrives; true when bytes (or a hang-up) are waiting.
  virtual bool WaitInput(int milliseconds) = 0;
  // Bits per second on the line; 0 for a link without wire time.
  virtual uint32_t BaudRate() = 0;
  virtual LinkClock::time_point Now() = 0;
  virtual void SleepUntil(LinkClock::time_point end) = 0;
};
