// Bringing the configured port into its working state with the device link's line settings.
#include "serial/port_open.h"

namespace {

constexpr uint32_t DeviceLinkBaud = 115200;
// The device link: no parity, two stop bits, eight data bits, no direction control.
constexpr uint8_t LinkParity = 0;
constexpr uint8_t LinkStopBits = 2;
constexpr uint8_t LinkByteSize = 8;

PortFailureSink FailureSink;

}  // namespace

int16_t OpenedPort;
uint32_t LinkBaudRate = DeviceLinkBaud;

void SetPortFailureSink(PortFailureSink sink) {
  FailureSink = sink;
}

// Runs once per index: a failed opening is retried only when the index or OpenedPort changes.
PortFailure OpenConfiguredPort() {
  if (ConfiguredPort == OpenedPort) return {};
  OpenedPort = ConfiguredPort;
  ClosePort(ConfiguredPort);
  PortFailure failure;
  OpenPort(ConfiguredPort, LinkBaudRate, LinkParity, LinkStopBits, LinkByteSize, 0, 0, &failure);
  SetResetLines(ConfiguredPort, 1);
  if (FlushPort(ConfiguredPort) >= 0) return {};
  if (failure.step == PortSetup::Ready) failure.step = PortSetup::NotOpened;
  if (FailureSink) FailureSink(failure);
  return failure;
}

void ResetPortOpening() {
  OpenedPort = 0;
  LinkBaudRate = DeviceLinkBaud;
  FailureSink = nullptr;
}
