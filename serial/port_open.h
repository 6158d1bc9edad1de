// The device's port: the configured port of a port table, opened with the device link's line
// settings (115200 8N2, DTR and RTS cleared), and who tells the user of a port that cannot be used.
#pragma once

#include <cstdint>
#include <functional>

#include "serial/port_table.h"

// Who tells the user of a port that cannot be used: the windows' status display, after the
// message box of a refused configuration.
using PortFailureSink = std::function<void(const PortFailure& failure)>;

class DevicePort {
 public:
  static constexpr uint32_t DeviceLinkBaud = 115200;

  // The table stays with its owner and must outlive this port.
  explicit DevicePort(SerialPorts& ports) : ports_(ports) {}

  // The port the tool talks to; negative means none.
  int16_t configured = 0;
  // The port opened last. The configured port is opened when the two differ, so a window that
  // wants the first update to open the port keeps this one apart from `configured`.
  int16_t opened = 0;
  uint32_t baudRate = DeviceLinkBaud;

  // Ready when the port is usable or nothing had to be done; otherwise why it is not, which has
  // also gone to the failure sink.
  PortFailure OpenConfiguredPort();
  // Gives the configured port back when it is the one opened last, that is when it is open.
  void CloseOpenedPort();
  bool IsOpen() const { return ports_.IsOpen(configured); }

  void SetFailureSink(PortFailureSink sink) { failureSink_ = std::move(sink); }

  SerialPorts& Ports() const { return ports_; }

 private:
  SerialPorts& ports_;
  PortFailureSink failureSink_;
};
