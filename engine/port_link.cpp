// The link of the programs over a device port.
#include "engine/port_link.h"

#include "platform/deadline.h"

void PortLink::Open() {
  port_.opened = -1;
  port_.OpenConfiguredPort();
}

bool PortLink::Flush() {
  return port_.Ports().FlushPort(port_.configured) == PortFlush::Flushed;
}

bool PortLink::IsOpen() {
  return port_.IsOpen();
}

bool PortLink::Write(const uint8_t* bytes, int32_t count) {
  return port_.Ports().WritePort(port_.configured, bytes, count) == PortWrite::Sent;
}

int32_t PortLink::Read(uint8_t* buffer, int32_t limit) {
  if (!IsOpen()) return 0;
  return port_.Ports().ReadPort(port_.configured, buffer, limit).count;
}

bool PortLink::WaitInput(int milliseconds) {
  return IsOpen() && port_.Ports().WaitPortInput(port_.configured, milliseconds);
}

uint32_t PortLink::BaudRate() {
  return port_.baudRate;
}

LinkClock::time_point PortLink::Now() {
  return LinkClock::now();
}

void PortLink::SleepUntil(LinkClock::time_point end) {
  SleepUntilDeadline(end);
}
