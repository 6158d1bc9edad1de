// When the answers are late enough to name the adapter as the cause.
#include "cli/latency_hint.h"

#include <chrono>
#include <cstdio>

#include "cli/measured_link.h"

namespace {

// A handful of answers can be late for other reasons (a busy machine, a device erasing); an
// adapter's latency timer delays every one by milliseconds.
constexpr size_t FewestAnswers = 20;
constexpr auto GreatestDelay = std::chrono::milliseconds(4);

double Milliseconds(LinkClock::duration time) {
  return std::chrono::duration<double, std::milli>(time).count();
}

}  // namespace

// The answer's own byte is the time the line needs for it.
std::string LatencyHint(const std::vector<LinkClock::duration>& answerTimes, uint32_t baud,
                        const std::string& cure) {
  if (answerTimes.size() < FewestAnswers) return "";
  const LinkClock::duration median = MedianTime(answerTimes);
  const LinkClock::duration line = WireTime(1, baud);
  if (median - line <= GreatestDelay) return "";
  char figures[160];
  std::snprintf(figures, sizeof figures,
                "the device answered a median %.1f ms after each frame (%zu answers), where the "
                "line needs %.1f ms: ",
                Milliseconds(median), answerTimes.size(), Milliseconds(line));
  return figures +
         std::string(
             "a USB-serial adapter held its answers back. To write at the "
             "line's speed, ") +
         cure;
}
