// The measured line: the answer time runs from the frame's last byte on the wire (the write's
// return, or its wire time where the system returns sooner) to the first answer byte, once per
// frame; wake-up bytes are not timed.
#include "cli/measured_link.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A line on the test's clock: a write takes `writeTime`, and `waiting` bytes can be read.
class ScriptedLine : public Link {
 public:
  void Open() override {}
  bool Flush() override { return true; }
  bool IsOpen() override { return true; }
  bool Write(const uint8_t*, int32_t) override {
    now += writeTime;
    return true;
  }
  int32_t Read(uint8_t*, int32_t limit) override {
    const int32_t count = waiting < limit ? waiting : limit;
    waiting -= count;
    return count;
  }
  bool WaitInput(int) override { return waiting > 0; }
  uint32_t BaudRate() override { return 115200; }
  LinkClock::time_point Now() override { return now; }
  void SleepUntil(LinkClock::time_point end) override { now = end; }

  LinkClock::time_point now{1h};
  LinkClock::duration writeTime{0};
  int32_t waiting = 0;
};

// 100 bytes of 11 bits at 115200 baud.
constexpr auto FrameWireTime = 9548611ns;

TEST(MeasuredLink, TimesEachFramesFirstAnswerFromItsLastByteOnTheWire) {
  ScriptedLine line;
  MeasuredLink measured(line);
  const uint8_t frame[100] = {};
  uint8_t buffer[8];

  // A pseudo-terminal takes the frame at once: the wire time stands in.
  measured.Write(frame, 100);
  line.now += FrameWireTime + 16ms;
  line.waiting = 2;
  EXPECT_TRUE(measured.WaitInput(5));
  EXPECT_EQ(measured.Read(buffer, 1), 1);
  EXPECT_EQ(measured.Read(buffer, 8), 1) << "the rest of the same answer";

  // A UART's driver returns when the last byte has gone.
  line.writeTime = 30ms;
  measured.Write(frame, 100);
  line.now += 2ms;
  line.waiting = 1;
  EXPECT_EQ(measured.Read(buffer, 8), 1);

  // A wake-up byte is answered whenever the bootloader listens.
  measured.Write(frame, 1);
  line.now += 50ms;
  line.waiting = 6;
  EXPECT_EQ(measured.Read(buffer, 8), 6);

  // An answer sooner than the wire can carry the frame (a line without wire time).
  line.writeTime = 0ms;
  measured.Write(frame, 100);
  line.waiting = 1;
  EXPECT_EQ(measured.Read(buffer, 8), 1);

  const std::vector<LinkClock::duration> expected{16ms, 2ms, 0ms};
  EXPECT_EQ(measured.AnswerTimes(), expected);
  const LineCounts counts = measured.Counts();
  EXPECT_EQ(counts.bytesWritten, 301);
  EXPECT_EQ(counts.bytesRead, 10);
  EXPECT_EQ(counts.answers, 3u);
  EXPECT_EQ(MedianTime(measured.AnswerTimes()), 2ms);
}

}  // namespace
