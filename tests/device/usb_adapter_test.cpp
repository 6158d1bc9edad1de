// The adapter model of the simulated device: when the bytes it holds reach the updater.
#include "device/usb_adapter.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = UsbAdapter::Clock;
using Bytes = std::vector<uint8_t>;

TEST(UsbAdapter, HoldsAnAnswerUntilTheLatencyTimerRunsOutAfterItsLastByte) {
  UsbAdapter adapter(16ms);
  const Clock::time_point start{};
  EXPECT_EQ(adapter.Deadline(), std::nullopt);
  EXPECT_TRUE(adapter.Receive('V', start).empty());
  EXPECT_TRUE(adapter.Receive('K', start + 5ms).empty());
  // The timer starts again with every byte.
  EXPECT_EQ(adapter.Deadline(), start + 21ms);
  EXPECT_TRUE(adapter.TakeDue(start + 20ms).empty());
  EXPECT_EQ(adapter.TakeDue(start + 21ms), (Bytes{'V', 'K'}));
  EXPECT_EQ(adapter.Deadline(), std::nullopt);
  EXPECT_TRUE(adapter.TakeDue(start + 100ms).empty());
}

TEST(UsbAdapter, AFullBufferGoesAtOnce) {
  UsbAdapter adapter(16ms);
  const Clock::time_point start{};
  for (size_t i = 1; i < UsbAdapter::BufferBytes; ++i) {
    EXPECT_TRUE(adapter.Receive(static_cast<uint8_t>(i), start).empty());
  }
  const Bytes sent = adapter.Receive(0xFF, start);
  EXPECT_EQ(sent.size(), UsbAdapter::BufferBytes);
  EXPECT_EQ(sent.back(), 0xFF);
  EXPECT_EQ(adapter.Deadline(), std::nullopt);
}

TEST(UsbAdapter, WithoutLatencyEveryByteGoesOnAsItArrives) {
  UsbAdapter adapter(0ms);
  EXPECT_EQ(adapter.Receive('K', Clock::time_point{}), Bytes{'K'});
  EXPECT_EQ(adapter.Deadline(), std::nullopt);
}

}  // namespace
