// Bringing the configured port into its working state with the device link's line settings.
#include "serial/port_open.h"

namespace {

// The device link: no parity, two stop bits, eight data bits, no direction control.
constexpr uint8_t LinkParity = 0;
constexpr uint8_t LinkStopBits = 2;
constexpr uint8_t LinkByteSize = 8;

}  // namespace

// Runs once per index: a failed opening is retried only when the index or `opened` changes.
PortFailure DevicePort::OpenConfiguredPort() {
  if (configured == opened) return {};
  opened = configured;
  ports_.ClosePort(configured);
  PortFailure failure;
  ports_.OpenPort(configured, {baudRate, LinkParity, LinkStopBits, LinkByteSize}, false, &failure);
  ports_.SetResetLines(configured, true);
  if (ports_.FlushPort(configured) == PortFlush::Flushed) return {};
  if (failure.step == PortSetup::Ready) failure.step = PortSetup::NotOpened;
  if (failureSink_) failureSink_(failure);
  return failure;
}

void DevicePort::CloseOpenedPort() {
  if (configured == opened) ports_.ClosePort(configured);
}
