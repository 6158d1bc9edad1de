// The desktop program's link and carried images.
#include "ui/program_engine.h"

#include "ui/program_port.h"

namespace {

// The link of whichever program port is current: a run of the windows may begin with a fresh
// port (NewProgramPort) after the windows, and their sessions, were made.
class CurrentProgramLink : public Link {
 public:
  void Open() override { Port().Open(); }
  bool Flush() override { return Port().Flush(); }
  bool IsOpen() override { return Port().IsOpen(); }
  bool Write(const uint8_t* bytes, int32_t count) override { return Port().Write(bytes, count); }
  int32_t Read(uint8_t* buffer, int32_t limit) override { return Port().Read(buffer, limit); }
  bool WaitInput(int milliseconds) override { return Port().WaitInput(milliseconds); }
  uint32_t BaudRate() override { return Port().BaudRate(); }
  LinkClock::time_point Now() override { return Port().Now(); }
  void SleepUntil(LinkClock::time_point end) override { Port().SleepUntil(end); }

 private:
  static Link& Port() { return TheProgramPort().link; }
};

}  // namespace

Link& ProgramLink() {
  static CurrentProgramLink link;
  return link;
}

const RegionTable& CarriedImages() {
  static const RegionTable images = BuildRegionTable();
  return images;
}
