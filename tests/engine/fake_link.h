// A device on a link of the test's own: a clock that only moves when the engine waits or sleeps,
// and a bootloader that answers whole runs, with refusals, silence, noise or a lost device on
// chosen frames; engine tests run on it in-process, with no port and no real time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/link.h"

using Bytes = std::vector<uint8_t>;

// RefuseThenAck: N and K in one answer, as a refusal and a stray K reach the updater together.
// StrayKThenRefuse: a K crosses the frame's last byte on the line (a late duplicate of the frame
// before), and the frame's own answer is N. StrayKThenLateRefusal: the stray K comes just after
// the frame and its own byte could have crossed the line, and the frame's refusal `delayUs`
// later, while the next frame is on the line or after. DoubledAck: the frame's K comes twice.
enum class Fault : uint8_t {
  Refuse,
  Silent,
  Noise,
  Lost,
  RefuseThenAck,
  StrayKThenRefuse,
  StrayKThenLateRefusal,
  DoubledAck,
  SlowAck,  // the K comes `delayUs` after the frame: a page erase
};

// What the device does to the checked frame of the given index (0 the first after the programming-
// mode byte); Refuse answers N to its first `times` sends of it.
struct FrameFault {
  Fault fault;
  int frame;
  int times = 1;
  int delayUs = 1000;  // StrayKThenLateRefusal: from the stray K to the refusal; SlowAck
};

class FakeLink : public Link {
 public:
  // The bytes of the identification the device answers every wake-up byte with.
  Bytes identification;
  std::vector<FrameFault> faults;
  // Bytes that come in a read of their own before the first identification, after the port was
  // drained: a K left over from a stopped run, say.
  Bytes beforeFirstIdentification;
  bool echoes = false;  // every byte written comes back before any answer
  bool usable = true;   // false: the port cannot be used at all
  bool lost = false;    // the device is gone: writes vanish and nothing arrives
  uint32_t baud = 0;

  std::vector<Bytes> writes;  // everything the engine wrote, one entry per write
  // What the device wrote: program bytes by address (frames of a 1-byte address unit) and the
  // EEPROM, whose 8-bit address moves to the next 256 bytes when it goes lower.
  std::map<int32_t, uint8_t> flash;
  std::map<int32_t, uint8_t> eeprom;
  int wakes = 0;
  int frames = 0;               // different checked frames received; a resend is no new one
  std::vector<Bytes> received;  // every different frame, in the order it first came

  // Bytes that arrive the given time after now.
  void Arrive(const Bytes& bytes, int afterMs = 1);
  void Arrive(const Bytes& bytes, std::chrono::microseconds after);
  std::chrono::milliseconds Elapsed() const;

  void Open() override {}
  bool Flush() override { return usable && !lost; }
  bool IsOpen() override { return usable; }
  bool Write(const uint8_t* bytes, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t limit) override;
  bool WaitInput(int milliseconds) override;
  uint32_t BaudRate() override { return baud; }
  LinkClock::time_point Now() override { return now; }
  void SleepUntil(LinkClock::time_point end) override;

 private:
  struct Arrival {
    LinkClock::time_point at;
    Bytes bytes;
  };
  void Answer(const Bytes& frame);
  void AnswerFrame(const Bytes& frame);
  void StrayKThenRefusal(size_t frameBytes);
  void StrayKThenLateRefusal(size_t frameBytes, int delayUs);
  void Store(const Bytes& frame);

  const LinkClock::time_point start{std::chrono::hours(1)};
  LinkClock::time_point now = start;
  std::deque<Arrival> arriving;
  std::vector<int> sendsOf;  // of each frame received
  int32_t eepromPage = 0;
  int32_t lastEepromAddress = -1;
};
