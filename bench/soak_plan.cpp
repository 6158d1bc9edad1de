// The soak's runs, each a pure function of the seed and its number.
#include "bench/soak_plan.h"

#include <algorithm>
#include <array>
#include <cmath>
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
constexpr size_t SkipRangeDevice = 1;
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
                                                            "kill",
                                                            "late-n",
                                                            "slow-answer",
                                                            "doubled-burst"};

constexpr std::array<const char*, FramePlaceCount> PlaceNames{
    "mid-page",     "page-start",  "last-loop-frame", "fix-block",
    "first-eeprom", "last-eeprom", "next-to-skip"};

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
// 8N2: a start bit, 8 data bits, 2 stop bits; the delays of the late answers are worked out at
// the soak's rate, and at 115200 where no run keeps the wire timing.
constexpr double BitsPerByte = 11;
constexpr uint32_t NominalBaud = 115200;
// A late refusal comes from 0.1 ms on, up to twice the next frame's wire time, and at least up
// to 8 ms after a short next frame (an EEPROM byte's frame takes 0.6 ms).
constexpr double EarliestLateMs = 0.1;
constexpr double LatestLateFloorMs = 8;
// The latency timers of the adapters the slow answers and doubled answers come through.
constexpr int AdapterLatencies[] = {2, 8, 16};
// Slow answers: a page erase of the 16-bit family from 20 to 35 ms (typical 22.9), of the 8-bit
// family's 64-byte rows from 2 to 10 ms (typical 2); the frame refused up to this many frames
// after the page start.
constexpr double SlowErasesMs[2][2] = {{2, 10}, {20, 35}};
constexpr int MaxRefusedAfterPageStart = 6;
// EEPROM bytes take 4 ms each on the chips; 1024 of them would add four seconds to every run of
// the 8-bit image, so only the runs whose fault is timed near the EEPROM frames wait that long.
constexpr const char* QuickEepromMs = "0.2";
constexpr const char* EraseRules[2] = {"start", "touch"};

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

// The first erase unit of the 16-bit family holds 512 instructions (1024 address units), of the
// 8-bit family 64 bytes; the 24J10's larger blocks are no device of the soak.
int32_t EraseUnitAddresses(const Target& target) {
  return target.addressUnit == 2 ? 1024 : 64;
}

// The device addresses of the program frames of the loop, in the order the updater sends them:
// every block but those the skip range drops.
std::vector<int32_t> LoopFrameAddresses(const SoakDevice& device) {
  const int loopFrames = device.programFrames - 1;
  const int32_t blockAddresses = device.target.blockSize / device.target.addressUnit;
  const SkipRange& skip = device.skip;
  std::vector<int32_t> addresses;
  for (int32_t block = 0; static_cast<int>(addresses.size()) < loopFrames; ++block) {
    const int32_t next = (block + 1) * blockAddresses;
    const bool skipped = skip.start != 0 && next >= skip.start && next <= skip.start + skip.length;
    if (!skipped) addresses.push_back(block * blockAddresses);
  }
  return addresses;
}

double ByteMs(uint32_t baud) {
  return BitsPerByte * 1000.0 / (baud > 0 ? baud : NominalBaud);
}

std::string Milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ms);
  return text;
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

// The frames of the run (from 1) at a place, over every device of its line.
std::vector<int> RunFramesAt(const RunPlan& plan, FramePlace place) {
  std::vector<int> frames;
  int offset = 0;
  for (const SoakDevice* device : plan.devices) {
    for (int frame : FramesAt(*device, place)) frames.push_back(offset + frame);
    offset += device->frames;
  }
  return frames;
}

struct PlacedFrame {
  FramePlace place;
  int frame;  // of the run, from 1
};

// A place drawn among all of them. A run on one device moves to the device with the skip range
// when its place is drawn; a place that the run's devices lack gives way to the next one (every
// device has a fix block).
PlacedFrame ChoosePlace(RunPlan& plan, RunRandom& random) {
  auto place = static_cast<FramePlace>(random.Between(0, FramePlaceCount - 1));
  if (place == FramePlace::NextToSkip && plan.build != SoakBuild::Upgrade) {
    plan.devices = {&Devices[SkipRangeDevice]};
    plan.deviceKeys.assign(1, "");
  }
  std::vector<int> frames = RunFramesAt(plan, place);
  while (frames.empty()) {
    place = static_cast<FramePlace>((static_cast<int>(place) + 1) % FramePlaceCount);
    frames = RunFramesAt(plan, place);
  }
  plan.place = place;
  return {place, frames[random.Between(0, static_cast<int>(frames.size()) - 1)]};
}

std::string AtPlace(const PlacedFrame& at) {
  return Text("frame %d (", at.frame) + FramePlaceName(at.place) + ")";
}

std::string AdapterLatency(RunRandom& random) {
  const int last = static_cast<int>(std::size(AdapterLatencies)) - 1;
  return std::to_string(AdapterLatencies[random.Between(0, last)]);
}

// The line splits the frame's refusal: a stray K at once, the N from 0.1 ms to twice the next
// frame's wire time later (while the next frame is on the line, or after it), drawn evenly on a
// logarithmic scale so that short and long delays come alike.
void PlanLateRefusal(RunPlan& plan, RunRandom& random, uint32_t baud) {
  const PlacedFrame at = ChoosePlace(plan, random);
  const int next = std::min(at.frame + 1, plan.Frames());
  const double latest = std::max(2 * FrameLength(plan, next) * ByteMs(baud), LatestLateFloorMs);
  const std::string ms =
      Milliseconds(EarliestLateMs * std::pow(latest / EarliestLateMs, random.Fraction()));
  AddFault(plan, {"--late-n", std::to_string(at.frame) + ":" + ms},
           AtPlace(at) + " answered by a stray K at once and its refusal " + ms + " ms later");
}

// A long erase at a page start behind an adapter, the K of the frame before it doubled while the
// page is erased, and a frame refused a little later: an updater that took the slow answer for a
// line that answers at once would count answers one frame late from then on. The erase time suits
// the family of the device whose page it is.
void PlanSlowAnswer(RunPlan& plan, RunRandom& random) {
  const std::string adapter = AdapterLatency(random);
  const size_t device =
      static_cast<size_t>(random.Between(0, static_cast<int>(plan.devices.size()) - 1));
  int offset = 0;
  for (size_t i = 0; i < device; ++i) offset += plan.devices[i]->frames;
  std::vector<int> starts = FramesAt(*plan.devices[device], FramePlace::PageStart);
  starts.erase(std::remove(starts.begin(), starts.end(), 1), starts.end());
  const int start = offset + starts[random.Between(0, static_cast<int>(starts.size()) - 1)];
  const double* erase = SlowErasesMs[plan.devices[device]->target.addressUnit == 2 ? 1 : 0];
  const double eraseMs = erase[0] + (erase[1] - erase[0]) * random.Fraction();
  const std::string lateMs = Milliseconds(1 + (eraseMs - 1) * random.Fraction());
  const int refused = std::min(start + random.Between(1, MaxRefusedAfterPageStart), plan.Frames());
  plan.place = FramePlace::PageStart;
  AddFault(plan,
           {"--adapter-latency", adapter, "--erase-time", Milliseconds(eraseMs), "--late-ack",
            Text("%d:", start - 1) + lateMs + "ms", "--refuse", std::to_string(refused)},
           "behind an adapter of " + adapter + " ms, erases of " + Milliseconds(eraseMs) +
               Text(" ms, the K of frame %d again ", start - 1) + lateMs +
               Text(" ms later while page start %d is erased, frame %d refused", start, refused));
}

// The first answer to the frame doubled, both bytes in one burst of the adapter: a K, or the N of
// a refused frame.
void PlanDoubledBurst(RunPlan& plan, RunRandom& random) {
  const std::string adapter = AdapterLatency(random);
  const PlacedFrame at = ChoosePlace(plan, random);
  const bool refused = random.OneIn(2);
  std::vector<std::string> args{"--adapter-latency", adapter, "--line-out",
                                Text("double@%d,byte=0", at.frame)};
  if (refused) args.insert(args.end(), {"--refuse", std::to_string(at.frame)});
  AddFault(plan, args,
           AtPlace(at) + (refused ? " refused, its N" : ": its K") +
               " doubled behind an adapter of " + adapter + " ms");
}

// Whether the fault is timed near the EEPROM frames, whose writes then take their 4 ms.
bool TimedNearEeprom(const RunPlan& plan) {
  return plan.kind == FaultKind::SlowAnswer ||
         (plan.place &&
          (*plan.place == FramePlace::FixBlock || *plan.place == FramePlace::FirstEeprom ||
           *plan.place == FramePlace::LastEeprom));
}

void PlanFault(RunPlan& plan, RunRandom& random, uint32_t baud) {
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
      // One answer too many: the refusal may be an EEPROM byte's taken before, which cannot go
      // out again after a later one, and the run ends refused.
      plan.failureTexts = {" CHK Error !! "};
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
    case FaultKind::LateRefusal:
      PlanLateRefusal(plan, random, baud);
      break;
    case FaultKind::SlowAnswer:
      PlanSlowAnswer(plan, random);
      break;
    case FaultKind::DoubledBurst:
      PlanDoubledBurst(plan, random);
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

const char* FramePlaceName(FramePlace place) {
  return PlaceNames[static_cast<size_t>(place)];
}

std::vector<int> FramesAt(const SoakDevice& device, FramePlace place) {
  const std::vector<int32_t> addresses = LoopFrameAddresses(device);
  const int loopFrames = static_cast<int>(addresses.size());
  const int32_t unit = EraseUnitAddresses(device.target);
  const int32_t blockAddresses = device.target.blockSize / device.target.addressUnit;
  const bool eeprom = device.frames > device.programFrames;
  std::vector<int> frames;
  switch (place) {
    case FramePlace::MidPage:
    case FramePlace::PageStart:
      for (int i = 0; i < loopFrames; ++i) {
        if ((addresses[i] % unit == 0) == (place == FramePlace::PageStart)) frames.push_back(i + 1);
      }
      break;
    case FramePlace::LastLoopFrame:
      frames = {loopFrames};
      break;
    case FramePlace::FixBlock:
      frames = {device.programFrames};
      break;
    case FramePlace::FirstEeprom:
      if (eeprom) frames = {device.programFrames + 1};
      break;
    case FramePlace::LastEeprom:
      if (eeprom) frames = {device.frames};
      break;
    case FramePlace::NextToSkip:
      for (int i = 0; i + 1 < loopFrames; ++i) {
        if (addresses[i + 1] - addresses[i] != blockAddresses) frames = {i + 1, i + 2};
      }
      break;
  }
  return frames;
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
  switch (kind) {
    case FaultKind::LateAck:
    case FaultKind::RefusalToK:
    case FaultKind::LateRefusal:
    case FaultKind::SlowAnswer:
    case FaultKind::DoubledBurst:
      return true;
    default:
      return false;
  }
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
  PlanFault(plan, random, choice.paceBaud);
  // The device's own random choices (which byte a line fault strikes) follow from the run too.
  plan.deviceArgs.insert(plan.deviceArgs.end(),
                         {"--seed", std::to_string(random.Next() & MaxDeviceSeed)});
  plan.eraseOn = EraseRules[random.Between(0, 1)];
  plan.deviceArgs.insert(plan.deviceArgs.end(), {"--erase-on", plan.eraseOn});
  if (!TimedNearEeprom(plan)) {
    plan.deviceArgs.insert(plan.deviceArgs.end(), {"--eeprom-time", QuickEepromMs});
  }
  return plan;
}
