// Counting the bytes and timing the answers of the line.
#include "cli/measured_link.h"

#include <algorithm>

// A write returns once the system has taken the bytes, which on a line with a real UART is when
// the last one has gone; the wire time from the write's start stands in where the system returns
// sooner. Only frames are timed: a wake-up byte is answered whenever the bootloader listens.
bool MeasuredLink::Write(const uint8_t* bytes, int32_t count) {
  const LinkClock::time_point start = line_.Now();
  const bool written = line_.Write(bytes, count);
  if (!written || count <= 0) return written;
  bytesWritten_ += count;
  awaiting_.reset();
  if (count > 1) awaiting_ = std::max(line_.Now(), start + WireTime(count, line_.BaudRate()));
  return true;
}

int32_t MeasuredLink::Read(uint8_t* buffer, int32_t limit) {
  const int32_t count = line_.Read(buffer, limit);
  if (count > 0) {
    bytesRead_ += count;
    Answered();
  }
  return count;
}

bool MeasuredLink::WaitInput(int milliseconds) {
  const bool arrived = line_.WaitInput(milliseconds);
  if (arrived) Answered();
  return arrived;
}

// An answer that comes sooner than the wire could carry the frame (a line without wire time)
// counts as immediate.
void MeasuredLink::Answered() {
  if (!awaiting_) return;
  answerTimes_.push_back(std::max(line_.Now() - *awaiting_, LinkClock::duration::zero()));
  awaiting_.reset();
}

LineCounts MeasuredLink::Counts() {
  return {line_.Now(), bytesWritten_, bytesRead_, answerTimes_.size()};
}

LinkClock::duration WireTime(int64_t bytes, uint32_t baud) {
  if (baud == 0) return LinkClock::duration::zero();
  return std::chrono::duration_cast<LinkClock::duration>(
      std::chrono::nanoseconds(bytes * LineBitsPerByte * 1000000000LL / baud));
}

LinkClock::duration MedianTime(std::vector<LinkClock::duration> times) {
  if (times.empty()) return LinkClock::duration::zero();
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}
