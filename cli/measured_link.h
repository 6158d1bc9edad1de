// The link of a CLI run, measured: the bytes that crossed the line each way and, for every frame
// that got an answer, the time from the frame's last byte on the wire to the first answer byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/link.h"

// What the line carried up to a moment; the difference of two is what it carried in between.
struct LineCounts {
  LinkClock::time_point at;
  int64_t bytesWritten = 0;
  int64_t bytesRead = 0;
  size_t answers = 0;  // frames' answer times measured so far
};

class MeasuredLink : public Link {
 public:
  explicit MeasuredLink(Link& line) : line_(line) {}

  void Open() override { line_.Open(); }
  bool Flush() override { return line_.Flush(); }
  bool IsOpen() override { return line_.IsOpen(); }
  bool Write(const uint8_t* bytes, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t limit) override;
  bool WaitInput(int milliseconds) override;
  uint32_t BaudRate() override { return line_.BaudRate(); }
  LinkClock::time_point Now() override { return line_.Now(); }
  void SleepUntil(LinkClock::time_point end) override { line_.SleepUntil(end); }

  LineCounts Counts();
  // Every answer time so far, in the order the answers came.
  const std::vector<LinkClock::duration>& AnswerTimes() const { return answerTimes_; }

 private:
  void Answered();

  Link& line_;
  int64_t bytesWritten_ = 0;
  int64_t bytesRead_ = 0;
  // When the last byte of the latest frame left the line, until an answer to it came.
  std::optional<LinkClock::time_point> awaiting_;
  std::vector<LinkClock::duration> answerTimes_;
};

// Start bit, 8 data bits, 2 stop bits.
constexpr int64_t LineBitsPerByte = 11;
// The time `bytes` take on the line at `baud`; zero without a baud rate.
LinkClock::duration WireTime(int64_t bytes, uint32_t baud);
// The middle one of the times (the upper of the two middle ones for an even count); zero for none.
LinkClock::duration MedianTime(std::vector<LinkClock::duration> times);
