// When the end of a run names the adapter: more than 4 ms over the line's own time for the
// answer, as the median of at least 20 frames' answers.
#include "cli/latency_hint.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Times = std::vector<LinkClock::duration>;

Times Repeated(LinkClock::duration time, size_t count) {
  return Times(count, time);
}

TEST(LatencyHint, NamesTheAdapterOnlyForManyLateAnswers) {
  struct Case {
    const char* name;
    Times times;
    bool hinted;
  };
  Times mixed = Repeated(16ms, 10);
  mixed.resize(21, 1ms);  // the median is one of the 1 ms answers
  const Case cases[] = {
      {"a 16 ms timer", Repeated(16ms, 20), true},
      {"too few answers", Repeated(16ms, 19), false},
      {"just over", Repeated(4200us, 20), true},
      {"within the line's time", Repeated(4000us, 20), false},
      {"a few late answers", mixed, false},
      {"none", {}, false},
  };
  for (const Case& c : cases) {
    const std::string hint = LatencyHint(c.times, 115200, "lower it");
    EXPECT_EQ(!hint.empty(), c.hinted) << c.name << ": " << hint;
  }
}

TEST(LatencyHint, SaysTheFiguresAndTheCure) {
  EXPECT_EQ(LatencyHint(Repeated(16ms, 30), 115200, "lower it"),
            "the device answered a median 16.0 ms after each frame (30 answers), where the line "
            "needs 0.1 ms: a USB-serial adapter held its answers back. To write at the line's "
            "speed, lower it");
}

}  // namespace
