// A short soak of the example builds' CLIs against kestrel-device: a few dozen seeded runs with a
// fault each must show no crash, hang, false success, bootloader write, bricked device or row
// programmed twice with other data. Stray answers, which the protocol cannot tell from real ones,
// are only reported. A few more runs are drawn from the faults that move answers in time (late
// refusals, slow answers behind adapters, doubled answers in one burst), which a draw over every
// kind would seldom reach in so few runs; their seed gives all three kinds at five kinds of place,
// on both kinds of line and under both erase rules, in runs short enough for every test run (a
// run of the 8-bit image behind a 16 ms adapter takes 25 s: the soak on demand has those).
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>

#include "bench/soak.h"

namespace {

constexpr int ShortSoakRuns = 18;
constexpr int TimedFaultRuns = 6;
constexpr uint64_t ShortSoakSeed = 20261217;
constexpr uint64_t TimedFaultSeed = 3840;

SoakOptions ShortSoakOptions(int runs, uint64_t seed) {
  SoakOptions options;
  options.programs.device = KESTREL_DEVICE;
  options.programs.builds = {KESTREL_BUILD_TABLE};
  options.choice.seed = seed;
  options.runs = runs;
  options.jobs = 2;
  return options;
}

void ExpectNoFinding(const SoakTally& tally, int runs) {
  std::cout << tally.Table();
  EXPECT_EQ(tally.runs, runs);
  EXPECT_EQ(tally.setupErrors, 0);
  EXPECT_EQ(tally.crashes, 0);
  EXPECT_EQ(tally.hangs, 0);
  EXPECT_EQ(tally.falseSuccesses, 0);
  EXPECT_EQ(tally.bootloaderWrites, 0);
  EXPECT_EQ(tally.bricked, 0);
  EXPECT_EQ(tally.overwritten, 0);
  EXPECT_EQ(tally.disagreements, 0);
}

class ShortSoak : public ::testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

TEST_F(ShortSoak, NoRunCrashesHangsClaimsAFalseSuccessOrHarmsTheBootloader) {
  ExpectNoFinding(RunSoak(ShortSoakOptions(ShortSoakRuns, ShortSoakSeed), nullptr), ShortSoakRuns);
}

TEST_F(ShortSoak, AnswersMovedInTimeNeverTurnARefusalIntoASuccess) {
  SoakOptions options = ShortSoakOptions(TimedFaultRuns, TimedFaultSeed);
  for (const char* name : {"late-n", "slow-answer", "doubled-burst"}) {
    ASSERT_TRUE(FaultKindFromName(name, options.choice.kinds.emplace_back()));
  }
  ExpectNoFinding(RunSoak(options, nullptr), TimedFaultRuns);
}

}  // namespace
