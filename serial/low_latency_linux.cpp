// The low-latency flag of Linux serial drivers: any user may set it, and an FTDI driver then
// lowers its adapter's latency timer to 1 ms.
#include "serial/low_latency_linux.h"

#include <sys/ioctl.h>

#include "serial/port_table_system.h"

namespace {

class SystemDriverCalls : public SerialDriverCalls {
 public:
  int Get(int fd, serial_struct& settings) override { return ioctl(fd, TIOCGSERIAL, &settings); }
  int Set(int fd, const serial_struct& settings) override {
    return ioctl(fd, TIOCSSERIAL, &settings);
  }
};

}  // namespace

// A driver without serial settings (a pseudo-terminal) or one that refuses the flag leaves the
// port as it was: the port works all the same, only slower through an adapter.
void SystemAskLowLatency(intptr_t handle, SerialDriverCalls* calls) {
  SystemDriverCalls system;
  SerialDriverCalls& driver = calls != nullptr ? *calls : system;
  const int fd = static_cast<int>(handle);
  serial_struct settings{};
  if (driver.Get(fd, settings) != 0 || (settings.flags & ASYNC_LOW_LATENCY)) return;
  settings.flags |= ASYNC_LOW_LATENCY;
  driver.Set(fd, settings);
}
