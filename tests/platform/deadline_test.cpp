// Sleeping until a deadline of the monotonic clock never ends before it, also for the short
// slices of the engine's waits, where the system's own sleeps may round down.
#include "platform/deadline.h"

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(Deadline, EveryShortSleepLastsUntilItsDeadline) {
  for (auto slice : {1ms, 5ms, 5ms, 5ms, 5ms, 5ms, 5ms, 5ms, 5ms, 5ms, 7ms, 3ms}) {
    const auto deadline = Clock::now() + slice;
    SleepUntilDeadline(deadline);
    ASSERT_GE(Clock::now(), deadline) << slice.count() << " ms";
  }
}

TEST(Deadline, APassedDeadlineReturnsAtOnce) {
  const auto start = Clock::now();
  SleepUntilDeadline(start - 1s);
  EXPECT_LT(Clock::now() - start, 500ms);
}

}  // namespace
