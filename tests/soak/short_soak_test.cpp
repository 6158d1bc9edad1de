// A short soak of the example builds' CLIs against kestrel-device: a few dozen seeded runs with a
// fault each must show no crash, hang, false success, bootloader write or bricked device. Stray
// answers, which the protocol cannot tell from real ones, are only reported.
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>

#include "bench/soak.h"

namespace {

constexpr int ShortSoakRuns = 30;
constexpr uint64_t ShortSoakSeed = 20261217;

TEST(ShortSoak, NoRunCrashesHangsClaimsAFalseSuccessOrHarmsTheBootloader) {
  signal(SIGPIPE, SIG_IGN);
  SoakOptions options;
  options.programs = {KESTREL_DEVICE, UPDATER_CLI, UPGRADE_CLI, LOADER_CLI};
  options.dataFolder = DATA_DIR;
  options.choice.seed = ShortSoakSeed;
  options.runs = ShortSoakRuns;
  options.jobs = 2;
  const SoakTally tally = RunSoak(options, nullptr);
  std::cout << tally.Table();
  EXPECT_EQ(tally.runs, ShortSoakRuns);
  EXPECT_EQ(tally.setupErrors, 0);
  EXPECT_EQ(tally.crashes, 0);
  EXPECT_EQ(tally.hangs, 0);
  // A late or doubled K that reaches the updater after the frame could have crossed the line
  // passes for its answer unless the frame's refusal comes in the same slice, which depends on
  // when the system schedules the read. The full soak counts such runs as false successes; here
  // they are shown in the table and every other false success fails the check.
  const int lateKTaken = tally.stray.taken[0][0] + tally.stray.taken[0][1];
  EXPECT_EQ(tally.falseSuccesses - lateKTaken, 0);
  EXPECT_EQ(tally.bootloaderWrites, 0);
  EXPECT_EQ(tally.bricked, 0);
  EXPECT_EQ(tally.disagreements, 0);
}

}  // namespace
