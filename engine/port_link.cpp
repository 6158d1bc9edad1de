// The link of the program: the configured port of the port table and the steady clock.
#include "engine/link.h"
#include "platform/deadline.h"
#include "serial/port_open.h"
#include "serial/port_table.h"

namespace {

class PortLink : public Link {
 public:
  void Open() override {
    OpenedPort = -1;
    OpenConfiguredPort();
  }
  bool Flush() override { return FlushPort(ConfiguredPort) >= 0; }
  bool IsOpen() override {
    return ConfiguredPort >= 0 && ConfiguredPort <= MaxPortIndex &&
           PortTable[ConfiguredPort].isOpen;
  }
  bool Write(const uint8_t* bytes, int32_t count) override {
    return WritePort(ConfiguredPort, bytes, count) == 2;
  }
  int32_t Read(uint8_t* buffer, int32_t limit) override {
    if (!IsOpen()) return 0;
    int32_t count = ReadPort(ConfiguredPort, buffer, limit);
    return count > 0 ? count : 0;
  }
  bool WaitInput(int milliseconds) override {
    return IsOpen() && WaitPortInput(ConfiguredPort, milliseconds);
  }
  uint32_t BaudRate() override { return LinkBaudRate; }
  LinkClock::time_point Now() override { return LinkClock::now(); }
  void SleepUntil(LinkClock::time_point end) override { SleepUntilDeadline(end); }
};

struct LinkState {
  PortLink port;
  Link* link = &port;
};

LinkState& State() {
  static LinkState state;
  return state;
}

}  // namespace

void SetLink(Link* link) {
  State().link = link != nullptr ? link : &State().port;
}

Link& CurrentLink() {
  return *State().link;
}
