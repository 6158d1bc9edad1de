// The soak's runs, each a pure function of the seed and its number.
#include "bench/soak_plan.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// 34500 program bytes in 135 frames of 256 and the fix frame (three frames fewer around a skip
// range of 0x100 at 0x1000); 10369 bytes in 163 frames of 64, the fix frame and 1024 EEPROM frames.
// The answer to a wake-up byte: V and four bytes and K, or an old bootloader's chip code and K;
// a release record is R, its length, one ignored byte, 28 data bytes and K.
// clang-format off
const std::array<SoakDevice, 8> Devices{{
    {"254",         {"chip=254,version=9,print=16,prep=0x11"},        Chip254,   {},               6, 0,  136,  136, 262, {1.4, 4.5}},
    {"254 release", {"chip=254,version=9,print=16,prep=0x11,release=Motor release 2.1,"
                     "skip-start=0x1000,skip-length=0x100"},          Chip254,   {0x1000, 0x100},  6, 32, 133,  133, 262, {1.4, 4.5}},
    {"252",         {"chip=252,version=9,print=16,prep=0x11"},        Chip254,   {},               6, 0,  136,  136, 262, {1.4, 4.5}},
    {"72",          {"chip=72,version=5,print=5,prep=0x84"},          Chip72,    {},               6, 0,  1188, 164, 69,  {0.2, 2.2}},
    {"72 v4",       {"chip=72,version=4,print=5,prep=0x84"},          Chip72Old, {},               6, 0,  1188, 164, 69,  {0.2, 2.2}},
    {"72 old",      {"chip=72,version=0,old"},                        Chip72Old, {},               2, 0,  1188, 164, 69,  {0.2, 2.2}},
    // The production line of the preparation-k runs: the first device suits its image, the second
    // one's preparation byte equals the closing K.
    {"72 prep 1",   {"chip=72,version=5,print=5,prep=0x01"},          Chip72,    {},               6, 0,  1188, 164, 69,  {0.2, 2.2}},
    {"254 prep K",  {"chip=254,version=9,print=16,prep=0x4B"},        Chip254,   {},               6, 0,  136,  136, 262, {1.4, 4.5}},
}};
// clang-format on
// The devices a run may draw; the others serve one fault kind.
constexpr int DrawnDevices = 6;
constexpr size_t First72 = 3;
constexpr size_t PreparationKLine[2] = {6, 7};

// Skip ranges (start, length) over the first block (addresses 0 to 0x7F), and one of length 0
// that skips nothing.
struct SkipRangeChoice {
  int start;
  int length;
  bool refused;
};
constexpr SkipRangeChoice FirstBlockRanges[] = {
    {0x80, 0, false}, {0x80, 1, true}, {1, 0x100, true}, {1, 0xFFFF, true}};
// The 16-bit devices the Upgrade build's line starts with; the 8-bit one of version 5 follows.
constexpr size_t Upgrade16Count = 2;
constexpr size_t UpgradeDevices16[Upgrade16Count] = {0, 2};
// The Upgrade window waits 2 s after its 8-bit device.
constexpr double UpgradePauseSeconds = 2.5;

constexpr std::array<const char*, FaultKindCount> KindNames{"none",
                                                            "noise",
                                                            "refusal",
                                                            "refusal-repeated",
                                                            "refused-out",
                                                            "silence",
                                                            "only-n",
                                                            "line-in-drop",
                                                            "line-in-change",
                                                            "line-in-double",
                                                            "line-out-drop",
                                                            "line-out-change",
                                                            "line-out-double",
                                                            "late-ack",
                                                            "refusal-to-k",
                                                            "vanish",
                                                            "stop",
                                                            "reader-gone",
                                                            "n-then-k",
                                                            "echo",
                                                            "stale-k",
                                                            "preparation-k",
                                                            "skip-first-block",
                                                            "kill"};

constexpr std::array<const char*, 3> BuildNames{"updater", "upgrade", "loader"};
constexpr std::array<const char*, 3> SuccessTexts{" Program Ok ", "Program OK",
                                                  "Successfully updated"};
constexpr int EepromFrameLength = 6;
constexpr int MaxRefusalsThatPass = 4;
constexpr int MaxExtraRefusedFrames = 2;
constexpr int MaxNoiseBytes = 64;
constexpr int MaxReaderLines = 20;
// One aim in eight at an answer goes to the identification.
constexpr int IdentificationShare = 8;
constexpr uint64_t MaxDeviceSeed = 0x7FFFFFFF;

// splitmix64, seeded from the soak's seed and the run's number.
class RunRandom {
 public:
  RunRandom(uint64_t seed, int index) : state_(seed ^ (static_cast<uint64_t>(index) + 1) * Mix) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // From first to last, both included.
  int Between(int first, int last) {
    return first + static_cast<int>(Next() % static_cast<uint64_t>(last - first + 1));
  }
  double Fraction() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool OneIn(int count) { return Next() % static_cast<uint64_t>(count) == 0; }

 private:
  static constexpr uint64_t Mix = 0xD1B54A32D192ED03ull;
  uint64_t state_;
};

// The length on the line of frame `frame` (from 1) of the run.
int FrameLength(const RunPlan& plan, int frame) {
  for (const SoakDevice* device : plan.devices) {
    if (frame <= device->frames) {
      return frame <= device->programFrames ? device->frameLength : EepromFrameLength;
    }
    frame -= device->frames;
  }
  return EepromFrameLength;
}

double NominalSeconds(const RunPlan& plan) {
  double seconds = plan.build == SoakBuild::Upgrade ? UpgradePauseSeconds : 0;
  for (const SoakDevice* device : plan.devices) seconds += device->seconds[plan.paced ? 1 : 0];
  return seconds;
}

std::string Text(const char* format, int a, int b = 0, int c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

void AddFault(RunPlan& plan, const std::vector<std::string>& args, const std::string& details) {
  plan.deviceArgs.insert(plan.deviceArgs.end(), args.begin(), args.end());
  plan.details += (plan.details.empty() ? "" : ", ") + details;
}

void PlanRefusals(RunPlan& plan, RunRandom& random) {
  const int frame = random.Between(1, plan.Frames());
  const int times = random.Between(2, MaxRefusalsThatPass);
  AddFault(plan, {"--refuse", Text("%dx%d", frame, times)},
           Text("frame %d refused %d times", frame, times));
  for (int extra = random.Between(0, MaxExtraRefusedFrames); extra > 0; --extra) {
    const int other = random.Between(1, plan.Frames());
    const int count = random.Between(1, MaxRefusalsThatPass);
    AddFault(plan, {"--refuse", Text("%dx%d", other, count)},
             Text("frame %d refused %d times", other, count));
  }
}

// A fault in the first identification strikes a byte the soak chooses, so that it knows whether
// the fault struck the release record.
void PlanLineFault(RunPlan& plan, RunRandom& random, const char* option, const char* kind,
                   bool answers) {
  int frame = answers && random.OneIn(IdentificationShare) ? 0 : random.Between(1, plan.Frames());
  if (frame != 0) {
    AddFault(
        plan, {option, std::string(kind) + "@" + std::to_string(frame)},
        std::string(kind) + Text(answers ? " in the answer to frame %d" : " in frame %d", frame));
    return;
  }
  const SoakDevice& device = *plan.devices.front();
  const int byte = random.Between(0, device.identificationBytes + device.recordBytes - 1);
  plan.recordStruck = byte >= device.identificationBytes;
  AddFault(plan, {option, std::string(kind) + "@0,byte=" + std::to_string(byte)},
           std::string(kind) + Text(" in byte %d of the identification", byte));
}

// A stop, a kill or a vanished device leaves a device half written: the CLI runs again at once on
// the same device, which still answers once its fix block has come (--stay). A production line has
// written its first devices already, and its search would find none of them again: only single
// devices are run again.
void PlanRerun(RunPlan& plan) {
  plan.rerun = plan.devices.size() == 1;
  if (plan.rerun) plan.deviceArgs.push_back("--stay");
}

void PlanSkipRange(RunPlan& plan, RunRandom& random) {
  // The range comes in the release record of a 16-bit device of version 9, the first of a line.
  if (plan.build != SoakBuild::Upgrade) plan.devices = {&Devices[0]};
  const SkipRangeChoice& range =
      FirstBlockRanges[random.Between(0, static_cast<int>(std::size(FirstBlockRanges)) - 1)];
  plan.deviceKeys.assign(plan.devices.size(), "");
  plan.deviceKeys[0] =
      Text("release=First block,skip-start=0x%X,skip-length=0x%X", range.start, range.length);
  plan.details = Text("skip range 0x%X/0x%X", range.start, range.length);
  if (range.refused) {
    plan.unwrittenFrom = 0;
    plan.expectation = Expectation::Failure;
    plan.failureTexts = {" Error !! "};
  } else {
    plan.expectation = Expectation::Success;
  }
}

// The next frame is refused: a stray K taken for its answer hides the refusal, and the frame is
// missing from the device although the run goes on. Without the refusal it would do no harm.
void PlanLateAck(RunPlan& plan, RunRandom& random) {
  const int frame = random.Between(1, plan.Frames() - 1);
  const int after = random.Between(1, FrameLength(plan, frame + 1));
  AddFault(plan, {"--late-ack", Text("%d:%d", frame, after), "--refuse", std::to_string(frame + 1)},
           Text("K of frame %d again after %d bytes of frame %d, which is refused", frame, after,
                frame + 1));
}

void PlanFault(RunPlan& plan, RunRandom& random) {
  const int frames = plan.Frames();
  switch (plan.kind) {
    case FaultKind::None:
      plan.details = "none";
      break;
    case FaultKind::Noise: {
      const int bytes = random.Between(1, MaxNoiseBytes);
      AddFault(plan, {"--noise", std::to_string(bytes)},
               Text("%d noise bytes before every identification", bytes));
      break;
    }
    case FaultKind::Refusal: {
      const int frame = random.Between(1, frames);
      AddFault(plan, {"--refuse", std::to_string(frame)}, Text("frame %d refused once", frame));
      break;
    }
    case FaultKind::RefusalRepeated:
      PlanRefusals(plan, random);
      break;
    case FaultKind::RefusedOut: {
      const int frame = random.Between(1, frames);
      AddFault(plan, {"--refuse", Text("%dx5", frame)}, Text("frame %d refused 5 times", frame));
      plan.expectation = Expectation::Failure;
      plan.failureTexts = {" CHK Error !! "};
      break;
    }
    case FaultKind::Silence: {
      const int frame = random.Between(1, frames);
      AddFault(plan, {"--silent", std::to_string(frame)}, Text("frame %d unanswered", frame));
      plan.expectation = Expectation::Failure;
      plan.failureTexts = {" not Response "};
      break;
    }
    case FaultKind::OnlyRefusals:
      AddFault(plan, {"--only-n"}, "every byte answered N");
      plan.expectation = Expectation::Failure;
      plan.failureTexts = {"Device not Found", "The device is not find."};
      break;
    case FaultKind::LineInDrop:
      PlanLineFault(plan, random, "--line-in", "drop", false);
      break;
    case FaultKind::LineInChange:
      PlanLineFault(plan, random, "--line-in", "change", false);
      break;
    case FaultKind::LineInDouble:
      PlanLineFault(plan, random, "--line-in", "double", false);
      break;
    case FaultKind::LineOutDrop:
      PlanLineFault(plan, random, "--line-out", "drop", true);
      break;
    case FaultKind::LineOutChange:
      PlanLineFault(plan, random, "--line-out", "change", true);
      break;
    case FaultKind::LineOutDouble:
      PlanLineFault(plan, random, "--line-out", "double", true);
      break;
    case FaultKind::LateAck:
      PlanLateAck(plan, random);
      break;
    case FaultKind::RefusalToK: {
      const int frame = random.Between(1, frames);
      AddFault(plan,
               {"--refuse", std::to_string(frame), "--line-out",
                "change@" + std::to_string(frame) + ",value=0x4B"},
               Text("frame %d refused, the N arrives as K", frame));
      break;
    }
    case FaultKind::Vanish: {
      const int frame = random.Between(1, frames);
      PlanRerun(plan);
      AddFault(plan, {"--vanish-after", std::to_string(frame)},
               Text("the device vanishes after frame %d", frame));
      if (plan.rerun) AddFault(plan, {"--reappear"}, "and comes back at once");
      plan.failureTexts = {" not Response "};
      break;
    }
    case FaultKind::Stop:
    case FaultKind::Kill: {
      plan.stopAfterSeconds = random.Fraction() * NominalSeconds(plan);
      const bool kill = plan.kind == FaultKind::Kill;
      plan.details =
          Text(kill ? "SIGKILL %d ms after the first line" : "SIGINT %d ms after the first line",
               static_cast<int>(plan.stopAfterSeconds * 1000));
      if (!kill) plan.failureTexts = {" User Abort !! "};
      PlanRerun(plan);
      break;
    }
    case FaultKind::RefusalThenK: {
      const int frame = random.Between(1, frames);
      AddFault(plan, {"--n-then-k", std::to_string(frame)},
               Text("frame %d refused with N and K in one answer", frame));
      break;
    }
    case FaultKind::Echo:
      AddFault(plan, {"--echo"}, "the line echoes what the updater sends");
      plan.unwrittenFrom = 0;
      plan.failureTexts = {" Error !! "};
      break;
    case FaultKind::StaleK:
      AddFault(plan, {"--stale-k"}, "a stale K before the first identification");
      break;
    case FaultKind::PreparationK:
      plan.build = SoakBuild::Upgrade;
      plan.devices = {&Devices[PreparationKLine[0]], &Devices[PreparationKLine[1]]};
      plan.deviceKeys.assign(plan.devices.size(), "");
      plan.unwrittenFrom = 1;
      plan.details = "the second device's preparation byte is 0x4B";
      plan.failureTexts = {" Error !! "};
      break;
    case FaultKind::SkipFirstBlock:
      PlanSkipRange(plan, random);
      break;
    case FaultKind::ReaderGone:
      plan.readerLines = random.Between(1, MaxReaderLines);
      plan.details = Text("stdout closed after %d lines", plan.readerLines);
      break;
  }
}

Expectation ExpectationOf(FaultKind kind) {
  switch (kind) {
    case FaultKind::None:
    case FaultKind::Noise:
    case FaultKind::Refusal:
    case FaultKind::RefusalRepeated:
    case FaultKind::ReaderGone:
      return Expectation::Success;
    case FaultKind::RefusalThenK:
    case FaultKind::StaleK:
      return Expectation::Success;
    case FaultKind::RefusedOut:
    case FaultKind::Silence:
    case FaultKind::OnlyRefusals:
    case FaultKind::Echo:
    case FaultKind::PreparationK:
      return Expectation::Failure;
    default:
      return Expectation::Either;
  }
}

}  // namespace

const char* FaultKindName(FaultKind kind) {
  return KindNames[static_cast<size_t>(kind)];
}

const char* BuildName(SoakBuild build) {
  return BuildNames[static_cast<size_t>(build)];
}

const char* SuccessText(SoakBuild build) {
  return SuccessTexts[static_cast<size_t>(build)];
}

bool FaultKindFromName(const std::string& name, FaultKind& kind) {
  auto found = std::find(KindNames.begin(), KindNames.end(), name);
  if (found == KindNames.end()) return false;
  kind = static_cast<FaultKind>(found - KindNames.begin());
  return true;
}

bool IsStrayAnswerKind(FaultKind kind) {
  return kind == FaultKind::LateAck || kind == FaultKind::RefusalToK;
}

int RunPlan::Frames() const {
  int frames = 0;
  for (const SoakDevice* device : devices) frames += device->frames;
  return frames;
}

RunPlan PlanRun(const SoakChoice& choice, int index) {
  RunRandom random(choice.seed, index);
  RunPlan plan;
  plan.seed = choice.seed;
  plan.index = index;
  plan.build = static_cast<SoakBuild>(random.Between(0, 2));
  if (plan.build == SoakBuild::Upgrade) {
    plan.devices = {&Devices[UpgradeDevices16[random.Between(0, Upgrade16Count - 1)]],
                    &Devices[First72]};
  } else {
    plan.devices = {&Devices[random.Between(0, DrawnDevices - 1)]};
  }
  plan.paced = choice.paceBaud > 0 && random.OneIn(2);
  plan.kind = choice.kinds.empty()
                  ? static_cast<FaultKind>(random.Between(0, FaultKindCount - 1))
                  : choice.kinds[random.Between(0, static_cast<int>(choice.kinds.size()) - 1)];
  plan.expectation = ExpectationOf(plan.kind);
  plan.deviceKeys.assign(plan.devices.size(), "");
  PlanFault(plan, random);
  // The device's own random choices (which byte a line fault strikes) follow from the run too.
  plan.deviceArgs.insert(plan.deviceArgs.end(),
                         {"--seed", std::to_string(random.Next() & MaxDeviceSeed)});
  return plan;
}
