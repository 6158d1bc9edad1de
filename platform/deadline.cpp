// The monotonic sleep shared by the serial waits and the engine's slices.
#include "platform/deadline.h"

#include <thread>

void SleepUntilDeadline(std::chrono::steady_clock::time_point deadline) {
  // The library sleeps once for a steady clock's time: each short ending sleeps the rest again.
  for (auto now = std::chrono::steady_clock::now(); now < deadline;
       now = std::chrono::steady_clock::now()) {
    std::this_thread::sleep_for(deadline - now);
  }
}
