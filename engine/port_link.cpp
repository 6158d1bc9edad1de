// The link of the program over a device port, and the link the engine uses.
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

namespace {

// Before a front end installs its link: no port, so nothing is sent and nothing arrives.
class NoLink : public Link {
 public:
  void Open() override {}
  bool Flush() override { return false; }
  bool IsOpen() override { return false; }
  bool Write(const uint8_t*, int32_t) override { return false; }
  int32_t Read(uint8_t*, int32_t) override { return 0; }
  bool WaitInput(int milliseconds) override {
    SleepUntilDeadline(Now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
    return false;
  }
  uint32_t BaudRate() override { return DevicePort::DeviceLinkBaud; }
  LinkClock::time_point Now() override { return LinkClock::now(); }
  void SleepUntil(LinkClock::time_point end) override { SleepUntilDeadline(end); }
};

struct LinkState {
  NoLink none;
  Link* link = &none;
};

LinkState& State() {
  static LinkState state;
  return state;
}

}  // namespace

void SetLink(Link* link) {
  State().link = link != nullptr ? link : &State().none;
}

Link& CurrentLink() {
  return *State().link;
}
