// Asking a serial driver for low latency, so that a USB-serial adapter passes on a short answer at
// once instead of holding it for its latency timer; the driver's settings calls can be replaced
// by tests through the port table's SystemPlaces.
#pragma once

#include <linux/serial.h>

// The driver's serial settings: TIOCGSERIAL and TIOCSSERIAL on a device, 0 or -1 with errno.
class SerialDriverCalls {
 public:
  virtual ~SerialDriverCalls() = default;
  virtual int Get(int fd, serial_struct& settings) = 0;
  virtual int Set(int fd, const serial_struct& settings) = 0;
};
