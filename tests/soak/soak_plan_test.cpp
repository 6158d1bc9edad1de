// The soak's runs follow from the seed and their number alone, and every fault aims inside its run.
#include "bench/soak_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>

namespace {

std::string Described(const RunPlan& plan) {
  std::string text = std::string(BuildName(plan.build)) + (plan.paced ? " paced " : " ") +
                     FaultKindName(plan.kind) + ":";
  for (const SoakDevice* device : plan.devices) text += std::string(" ") + device->name;
  for (const std::string& arg : plan.deviceArgs) text += " " + arg;
  return text + " " + plan.details;
}

bool AimsAtAFrame(const std::string& option) {
  for (const char* other :
       {"--seed", "--noise", "--adapter-latency", "--erase-time", "--eeprom-time", "--erase-on"}) {
    if (option == other) return false;
  }
  return true;
}

// The value after an option of the plan's device arguments; empty when it has none.
std::string ValueOf(const RunPlan& plan, const std::string& option) {
  const auto found = std::find(plan.deviceArgs.begin(), plan.deviceArgs.end(), option);
  return found == plan.deviceArgs.end() || found + 1 == plan.deviceArgs.end() ? "" : *(found + 1);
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
      if (!AimsAtAFrame(option) || !std::regex_search(plan.deviceArgs[i + 1], match, frameNumber)) {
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

// The example images' frames: 135 loop frames of 256 bytes on the 16-bit chip (132 around a
// skip range of 0x100 at 0x1000), 163 of 64 bytes and 1024 EEPROM frames on the 8-bit one.
TEST(SoakPlan, PlacesFallOnTheFramesTheyName) {
  const SoakDevice chip254{"254", {}, Chip254, {}, 6, 0, 136, 136, 262, {1, 1}};
  const SoakDevice release{"254 release", {},  Chip254, {0x1000, 0x100}, 6, 32,
                           133,           133, 262,     {1, 1}};
  const SoakDevice chip72{"72", {}, Chip72, {}, 6, 0, 1188, 164, 69, {1, 1}};
  struct Case {
    const SoakDevice* device;
    FramePlace place;
    std::vector<int> some;  // frames that must be among them
    size_t count;
  };
  using enum FramePlace;
  const Case cases[] = {
      // A page of 512 instructions holds 8 frames: pages start at frames 1, 9, 17 ...
      {&chip254, PageStart, {1, 9, 17, 129}, 17},
      {&chip254, MidPage, {2, 8, 10, 135}, 118},
      {&chip254, LastLoopFrame, {135}, 1},
      {&chip254, FixBlock, {136}, 1},
      {&chip254, FirstEeprom, {}, 0},
      {&chip254, NextToSkip, {}, 0},
      // Blocks 0x0F80 to 0x1080 are not sent: frame 31 at 0x0F00 comes before the gap, frame 32
      // at 0x1100 after it, and the page at 0x1000 has no frame at its start.
      {&release, NextToSkip, {31, 32}, 2},
      {&release, PageStart, {1, 9, 17, 25, 38}, 16},
      {&release, FixBlock, {133}, 1},
      // Every 64-byte row of the 8-bit chip is an erase unit.
      {&chip72, PageStart, {1, 2, 163}, 163},
      {&chip72, MidPage, {}, 0},
      {&chip72, FixBlock, {164}, 1},
      {&chip72, FirstEeprom, {165}, 1},
      {&chip72, LastEeprom, {1188}, 1},
  };
  for (const Case& c : cases) {
    const std::vector<int> frames = FramesAt(*c.device, c.place);
    const std::string what = std::string(c.device->name) + " " + FramePlaceName(c.place);
    EXPECT_EQ(frames.size(), c.count) << what;
    for (int frame : c.some) {
      EXPECT_NE(std::find(frames.begin(), frames.end(), frame), frames.end()) << what << frame;
    }
  }
}

// The kinds aimed at a place reach every place on paced and unpaced lines, behind every adapter,
// under both erase rules, each at a frame of its place.
TEST(SoakPlan, TheFlashTimedKindsCoverEveryPlaceLineAdapterAndEraseRule) {
  SoakChoice choice;
  choice.seed = 3;
  for (const char* name : {"late-n", "slow-answer", "doubled-burst"}) {
    ASSERT_TRUE(FaultKindFromName(name, choice.kinds.emplace_back()));
  }
  std::set<std::pair<FramePlace, bool>> placesAndLines;
  std::set<std::pair<FaultKind, std::string>> adapters;
  std::set<std::string> rules;
  for (int index = 0; index < 600; ++index) {
    const RunPlan plan = PlanRun(choice, index);
    ASSERT_TRUE(plan.place.has_value()) << Described(plan);
    placesAndLines.insert({*plan.place, plan.paced});
    rules.insert(ValueOf(plan, "--erase-on"));
    if (plan.kind != FaultKind::LateRefusal) {
      adapters.insert({plan.kind, ValueOf(plan, "--adapter-latency")});
      continue;
    }
    const std::string late = ValueOf(plan, "--late-n");
    const int frame = std::stoi(late);
    const double ms = std::stod(late.substr(late.find(':') + 1));
    EXPECT_GE(ms, 0.1) << Described(plan);
    EXPECT_LE(ms, 50.1) << Described(plan) << ": twice a 16-bit frame's wire time at most";
    int offset = 0;
    bool atItsPlace = false;
    for (const SoakDevice* device : plan.devices) {
      for (int at : FramesAt(*device, *plan.place)) atItsPlace |= offset + at == frame;
      offset += device->frames;
    }
    EXPECT_TRUE(atItsPlace) << Described(plan);
  }
  EXPECT_EQ(placesAndLines.size(), 2u * FramePlaceCount);
  EXPECT_EQ(adapters.size(), 6u) << "2, 8 and 16 ms for slow and doubled answers";
  EXPECT_EQ(rules, (std::set<std::string>{"start", "touch"}));
}

}  // namespace
