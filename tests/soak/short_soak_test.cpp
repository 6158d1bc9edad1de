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
  options.programs.device = KESTREL_DEVICE;
  options.programs.builds = {KESTREL_BUILD_TABLE};
  options.choice.seed = ShortSoakSeed;
  options.runs = ShortSoakRuns;
  options.jobs = 2;
  const SoakTally tally = RunSoak(options, nullptr);
  std::cout << tally.Table();
  EXPECT_EQ(tally.runs, ShortSoakRuns);
  EXPECT_EQ(tally.setupErrors, 0);
  EXPECT_EQ(tally.crashes, 0);
  EXPECT_EQ(tally.hangs, 0);
  EXPECT_EQ(tally.falseSuccesses, 0);
  EXPECT_EQ(tally.bootloaderWrites, 0);
  EXPECT_EQ(tally.bricked, 0);
  EXPECT_EQ(tally.disagreements, 0);
}

}  // namespace
