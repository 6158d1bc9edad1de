// The link of the programs: a device port of the caller's and the steady clock. Each front end
// makes one over its own port and gives it to its update sessions.
#pragma once

#include "engine/link.h"
#include "serial/port_open.h"

class PortLink : public Link {
 public:
  // The port stays with its owner and must outlive the link.
  explicit PortLink(DevicePort& port) : port_(port) {}

  void Open() override;
  bool Flush() override;
  bool IsOpen() override;
  bool Write(const uint8_t* bytes, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t limit) override;
  bool WaitInput(int milliseconds) override;
  uint32_t BaudRate() override;
  LinkClock::time_point Now() override;
  void SleepUntil(LinkClock::time_point end) override;

 private:
  DevicePort& port_;
};
