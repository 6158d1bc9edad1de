// The figures of a device's run and of a port: bytes per second of each phase, the wire's share
// of the time and the median answer, from the line's counts at the phases' starts.
#include "cli/line_figures.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

LineCounts At(LinkClock::duration since, int64_t written, int64_t read, size_t answers) {
  return {LinkClock::time_point{} + since, written, read, answers};
}

// 1000 program bytes in 2 s, then 100 EEPROM bytes in 1 s; 14400 bytes crossed the line in those
// 3 s, which at 57600 baud 8N2 (5236 bytes a second) is 2.75 s of wire time.
TEST(LineFigures, RatesOfEachPhaseAndTheWiresShare) {
  DevicePhases phases;
  phases.firstAnswer = 1;
  phases.program = At(1s, 100, 10, 1);
  phases.eeprom = At(3s, 12100, 210, 3);
  phases.finished = At(4s, 13900, 610, 4);
  const std::vector<LinkClock::duration> answers{90ms, 4ms, 6ms, 5ms, 70ms};
  const LineFigures figures = FiguresOf(phases, 1000, 100, answers, 57600);
  EXPECT_DOUBLE_EQ(figures.programBytesPerSecond, 500);
  EXPECT_DOUBLE_EQ(figures.eepromBytesPerSecond, 100);
  EXPECT_NEAR(figures.wireShare, 14400 * 11 / 57600.0 / 3, 1e-3);
  EXPECT_DOUBLE_EQ(figures.medianAnswerMs, 5) << "answers 1 to 3: before the search and after "
                                                 "the end are not the device's";
  EXPECT_EQ(figures.answers, 3);
}

TEST(LineFigures, ARunThatNeverProgrammedHasNoRates) {
  DevicePhases phases;
  phases.finished = At(1s, 10, 10, 0);
  const LineFigures figures = FiguresOf(phases, 1000, 100, {}, 115200);
  EXPECT_EQ(figures.programBytesPerSecond, 0);
  EXPECT_EQ(figures.eepromBytesPerSecond, 0);
  EXPECT_EQ(figures.wireShare, 0);
}

// Two devices: 1000 bytes in 2 s at a wire share of 0.5 and 3000 bytes in 1 s at 0.8: 4000 bytes
// in 3 s, and a share weighed by time.
TEST(LineFigures, APortWeighsItsDevicesByTheirTimeOfWriting) {
  DeviceRecord slow, fast;
  slow.programBytes = 1000;
  slow.programBytesPerSecond = 500;
  slow.wireShare = 0.5;
  fast.programBytes = 2000;
  fast.programBytesPerSecond = 4000;
  fast.eepromBytes = 1000;
  fast.eepromBytesPerSecond = 2000;
  fast.wireShare = 0.8;
  PortSummary summary;
  AddPortFigures(summary, {slow, fast}, {3ms, 9ms, 4ms});
  EXPECT_DOUBLE_EQ(summary.bytesPerSecond, 4000 / 3.0);
  EXPECT_DOUBLE_EQ(summary.wireShare, (0.5 * 2 + 0.8 * 1) / 3);
  EXPECT_DOUBLE_EQ(summary.medianAnswerMs, 4);
}

}  // namespace
