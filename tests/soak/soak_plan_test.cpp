// The soak's runs follow from the seed and their number alone, and every fault aims inside its run.
#include "bench/soak_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

namespace {

std::string Described(const RunPlan& plan) {
  std::string text = std::string(BuildName(plan.build)) + (plan.paced ? " paced " : " ") +
                     FaultKindName(plan.kind) + ":";
  for (const SoakDevice* device : plan.devices) text += std::string(" ") + device->name;
  for (const std::string& arg : plan.deviceArgs) text += " " + arg;
  return text + " " + plan.details;
}

TEST(SoakPlan, ARunFollowsFromTheSeedAndItsNumberAlone) {
  SoakChoice choice;
  choice.seed = 7;
  SoakChoice other = choice;
  other.seed = 8;
  int differ = 0;
  for (int index = 0; index < 50; ++index) {
    EXPECT_EQ(Described(PlanRun(choice, index)), Described(PlanRun(choice, index)));
    differ += Described(PlanRun(choice, index)) != Described(PlanRun(other, index));
  }
  EXPECT_GT(differ, 40) << "another seed gives other runs";
}

// A fault aimed past the run's last frame would never strike and the run would count for nothing.
TEST(SoakPlan, EveryKindAppearsAndAimsInsideItsRun) {
  SoakChoice choice;
  std::set<FaultKind> kinds;
  std::set<SoakBuild> builds;
  const std::regex frameNumber("^(?:[a-z]+@)?([0-9]+)");
  for (int index = 0; index < 600; ++index) {
    const RunPlan plan = PlanRun(choice, index);
    kinds.insert(plan.kind);
    builds.insert(plan.build);
    EXPECT_EQ(plan.devices.size(), plan.build == SoakBuild::Upgrade ? 2u : 1u);
    for (size_t i = 0; i + 1 < plan.deviceArgs.size(); ++i) {
      const std::string& option = plan.deviceArgs[i];
      std::smatch match;
      if (option == "--seed" || option == "--noise" ||
          !std::regex_search(plan.deviceArgs[i + 1], match, frameNumber)) {
        continue;
      }
      const int frame = std::stoi(match[1]);
      EXPECT_LE(frame, plan.Frames()) << Described(plan);
      EXPECT_GE(frame, option == "--line-out" ? 0 : 1) << Described(plan);
    }
    if (plan.kind == FaultKind::ReaderGone) {
      EXPECT_GE(plan.readerLines, 1);
    }
    // Only a single device is found again by a second run; a vanished one must come back for it.
    if (plan.rerun) {
      EXPECT_EQ(plan.devices.size(), 1u) << Described(plan);
    }
    const bool reappears = std::find(plan.deviceArgs.begin(), plan.deviceArgs.end(),
                                     "--reappear") != plan.deviceArgs.end();
    EXPECT_EQ(reappears, plan.kind == FaultKind::Vanish && plan.rerun) << Described(plan);
    EXPECT_EQ(plan.deviceKeys.size(), plan.devices.size());
  }
  EXPECT_EQ(kinds.size(), static_cast<size_t>(FaultKindCount));
  EXPECT_EQ(builds.size(), 3u);
}

TEST(SoakPlan, KindsCanBeChosenAndNamed) {
  SoakChoice choice;
  ASSERT_TRUE(FaultKindFromName("late-ack", choice.kinds.emplace_back()));
  ASSERT_TRUE(FaultKindFromName("refusal-to-k", choice.kinds.emplace_back()));
  FaultKind unknown;
  EXPECT_FALSE(FaultKindFromName("gremlins", unknown));
  choice.paceBaud = 0;
  for (int index = 0; index < 40; ++index) {
    const RunPlan plan = PlanRun(choice, index);
    EXPECT_TRUE(IsStrayAnswerKind(plan.kind)) << Described(plan);
    EXPECT_FALSE(plan.paced) << "no wire timing without a rate";
  }
}

}  // namespace
