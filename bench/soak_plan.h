// What one run of the fault soak does, worked out from the soak's seed and the run's number
// alone: the example build whose CLI runs, the device it talks to, whether the line keeps its
// wire timing, when the device's bootloader erases, and the one fault the run injects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/expected_memory.h"

enum class SoakBuild : uint8_t { Updater, Upgrade, Loader };

enum class FaultKind : uint8_t {
  None,
  Noise,
  Refusal,          // one frame refused once
  RefusalRepeated,  // one frame refused 2 to 4 times, and perhaps more frames
  RefusedOut,       // one frame refused on all five sends
  Silence,
  OnlyRefusals,
  LineInDrop,
  LineInChange,
  LineInDouble,
  LineOutDrop,
  LineOutChange,
  LineOutDouble,
  LateAck,     // a late duplicate K while the next frame, which is refused, arrives
  RefusalToK,  // a refusal that reaches the updater as K
  Vanish,
  Stop,            // SIGINT to the CLI
  ReaderGone,      // the CLI's stdout is a pipe closed early
  RefusalThenK,    // N and K in one answer to a frame
  Echo,            // the line echoes every byte the updater sends
  StaleK,          // a K left on the line comes before the first identification
  PreparationK,    // a production line whose second device's preparation byte is 0x4B
  SkipFirstBlock,  // a release record whose skip range reaches the first block, or has length 0
  Kill,            // SIGKILL to the CLI
  LateRefusal,     // a stray K at once and the frame's real N late, at a chosen place
  SlowAnswer,      // long erases behind an adapter, a K doubled late, a frame refused after
  DoubledBurst,    // a K or an N doubled, both in one burst of an adapter, at a chosen place
};
constexpr int FaultKindCount = 27;

// Where in a device's run a fault strikes.
enum class FramePlace : uint8_t {
  MidPage,        // a program frame inside an erase unit (the 16-bit family's pages)
  PageStart,      // a program frame at the first address of an erase unit
  LastLoopFrame,  // the last program frame before the fix block
  FixBlock,
  FirstEeprom,
  LastEeprom,
  NextToSkip,  // the program frame just before or just after a skip range
};
constexpr int FramePlaceCount = 7;

const char* FaultKindName(FaultKind kind);
const char* FramePlaceName(FramePlace place);
const char* BuildName(SoakBuild build);
// False for a name that is no fault kind.
bool FaultKindFromName(const std::string& name, FaultKind& kind);
// A K the protocol cannot tell from the answer it waits for: counted apart, never hidden.
bool IsStrayAnswerKind(FaultKind kind);

// A device identity the carried images suit, with what it must hold after a successful run.
struct SoakDevice {
  const char* name;
  std::vector<std::string> args;  // kestrel-device keys, as in --device
  Target target;
  SkipRange skip;
  int identificationBytes;  // of the answer to a wake-up byte before any release record
  int recordBytes;          // of the release record, 0 without one
  int frames;               // checked frames of a whole run
  int programFrames;        // of them, program frames and the fix frame, each frameLength long
  int frameLength;          // bytes of a full program frame on the line, checksum included
  double seconds[2];        // about how long a run takes without and with the wire timing
};

// The frames of a device's run (from 1) at a place; none where the device has no such place.
std::vector<int> FramesAt(const SoakDevice& device, FramePlace place);

// The outcome a fault leaves when it strikes: success, one of its failure texts, or either.
enum class Expectation : uint8_t { Success, Failure, Either };

struct RunPlan {
  uint64_t seed = 0;
  int index = 0;
  SoakBuild build = SoakBuild::Updater;
  std::vector<const SoakDevice*> devices;  // two for the Upgrade build's production line
  std::vector<std::string> deviceKeys;     // per device: keys added to its profile
  // Devices from this one on are refused before any frame: they must stay unwritten.
  size_t unwrittenFrom = SIZE_MAX;
  // The fault struck the device's release record on its way: the updater may go without the
  // skip range and write the whole image.
  bool recordStruck = false;
  // Once the first run has ended without success (a stop, a kill, a vanished device), the CLI
  // runs again at once on the same device, which must then hold the image.
  bool rerun = false;
  bool paced = false;
  FaultKind kind = FaultKind::None;
  std::optional<FramePlace> place;      // where the fault strikes, for the kinds aimed at a place
  const char* eraseOn = "start";        // the bootloader's erase rule (kestrel-device --erase-on)
  std::vector<std::string> deviceArgs;  // the fault's options of kestrel-device
  std::string details;
  double stopAfterSeconds = 0;  // Stop and Kill: after the CLI's first line
  int readerLines = 0;          // ReaderGone: lines read before the pipe is closed
  Expectation expectation = Expectation::Success;
  std::vector<std::string> failureTexts;  // for Failure and Either; empty: any failure text

  int Frames() const;
};

struct SoakChoice {
  uint64_t seed = 1;
  std::vector<FaultKind> kinds;  // empty: every kind
  uint32_t paceBaud = 115200;    // 0: no run keeps the wire timing
};

RunPlan PlanRun(const SoakChoice& choice, int index);

// The success text of the build's window.
const char* SuccessText(SoakBuild build);
