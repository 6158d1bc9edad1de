// Device search: the configured port opened afresh and the wake-up byte sent until the bootloader
// acknowledges with its identification.
#include "engine/search.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/checked_frame.h"
#include "engine/link.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/run_state.h"
#include "images/region_table.h"

namespace {

constexpr int SearchTries = 100;
constexpr int TryWaitMs = 100;

// The wake-up byte tells the bootloader which tool family calls it.
struct WakeRow {
  uint8_t selector;
  uint8_t wakeByte;
};
constexpr WakeRow WakeBytes[] = {{1, 0xC6}, {2, 0xC5}, {UpgradeWakeSelector, 0xC5}};
constexpr uint8_t DefaultWakeByte = 0xC2;
// One try whose identification a K interrupted may be a byte lost on the line; the same again is
// a device whose board or preparation byte reads as K.
constexpr int AmbiguousTriesRefused = 2;
constexpr const char* SearchFailedText = " Error !! ";

// A paced answer still on its way shows itself within this; a line that never falls silent gets
// no more than one try's time.
constexpr int QuietMs = 5;

enum class TryAnswer : uint8_t { Nothing, Found, Echo, Ambiguous };

// Throws away what is still arriving from an earlier answer (the rest of an identification and
// release record behind a stale K, say), so that its closing K cannot complete the next try.
void DrainUntilQuiet(RunState& run) {
  Link& link = *run.link;
  const LinkClock::time_point end = link.Now() + std::chrono::milliseconds(TryWaitMs);
  DrainInput(run);
  // A lost device reports input at once but gives none: that ends the drain too.
  while (link.Now() < end && link.WaitInput(QuietMs) && ReadAndDiscard(run) > 0) {
    run.events->ProcessMessages();
    DrainInput(run);
  }
}

// A bootloader answers a wake-up byte with V or its chip code, never with the wake-up byte: that
// comes from a line that echoes what is sent, where a frame's own K would pass for its answer.
// A K counts only after a whole identification; a lone one (left over from a stopped run, say)
// is a failed try.
TryAnswer JudgeTry(const RunState& run, ReplyEvent event, uint8_t wake) {
  if (run.parser.byteSeen && run.parser.firstByte == wake) return TryAnswer::Echo;
  if (event != ReplyEvent::Acknowledged) return TryAnswer::Nothing;
  if (run.device.identInterrupted) return TryAnswer::Ambiguous;
  return run.device.identComplete ? TryAnswer::Found : TryAnswer::Nothing;
}

void ResetReplyRecord(RunState& run) {
  DeviceInfoRecord& device = run.device;
  run.parser.recordState = 0;
  device.releaseText[0] = 0;
  // Whole fields: a device that names no skip range must not inherit the bytes of the one before.
  std::fill(std::begin(device.skipStartBytes), std::end(device.skipStartBytes), 0);
  std::fill(std::begin(device.skipLengthBytes), std::end(device.skipLengthBytes), 0);
  device.skipStart = 0;
  device.skipLength = 0;
  ClearDeviceInfo(device);
}

}  // namespace

uint8_t WakeByteOf(uint8_t wakeSelector) {
  for (const WakeRow& row : WakeBytes) {
    if (row.selector == wakeSelector) return row.wakeByte;
  }
  return DefaultWakeByte;
}

SearchResult SearchDevice(RunState& run) {
  RunEvents& events = *run.events;
  run.result = RunResult{};
  Link& link = *run.link;
  events.SearchStarted();
  events.BarPosition(0);
  events.BarSmooth(true);
  link.Open();
  events.PortOpened();
  events.Busy();
  if (!link.Flush()) {
    run.Finish(RunCode::PortNotUsable);
    return SearchResult::PortNotUsable;
  }
  ResetReplyRecord(run);
  uint8_t wake = WakeByteOf(run.options.wakeSelector);
  events.BarState(ProgressState::Paused);
  events.BarMax(SearchTries);
  TryAnswer answer = TryAnswer::Nothing;
  int ambiguousTries = 0;
  for (int attempt = 0; attempt < SearchTries; ++attempt) {
    DrainUntilQuiet(run);
    ClearDeviceInfo(run.device);
    events.SearchTry(attempt, SearchTries);
    run.parser.ackReceived = 0;
    run.parser.refusalReceived = 0;
    run.parser.byteSeen = 0;
    // A port that takes no byte has lost its device: no later try can reach it either.
    if (!link.Write(&wake, 1)) break;
    ReplyEvent event = WaitReply(run, TryWaitMs);
    if (event == ReplyEvent::Stopped) {
      run.Finish(RunCode::UserAbort);
      events.BarPosition(0);
      return SearchResult::Stopped;
    }
    answer = JudgeTry(run, event, wake);
    if (answer == TryAnswer::Ambiguous && ++ambiguousTries < AmbiguousTriesRefused) {
      answer = TryAnswer::Nothing;
    }
    if (answer != TryAnswer::Nothing) break;
  }
  events.BarState(ProgressState::Normal);
  events.BarPosition(0);
  switch (answer) {
    case TryAnswer::Found:
      return SearchResult::Found;
    case TryAnswer::Echo:
      run.Finish(RunCode::LineEchoes, SearchFailedText);
      return SearchResult::PortNotUsable;
    case TryAnswer::Ambiguous:
      run.Finish(RunCode::AmbiguousIdentification, SearchFailedText);
      return SearchResult::NotFound;
    default:
      run.Finish(RunCode::DeviceNotFound);
      return SearchResult::NotFound;
  }
}

// Erased flash in the device's text field reads 0xFF: it names no release.
Identification IdentificationOf(const RunState& run) {
  const DeviceInfoRecord& d = run.device;
  const char* release = reinterpret_cast<const char*>(d.releaseText);
  std::string text = d.releaseText[0] == 0xFF
                         ? std::string()
                         : std::string(release, strnlen(release, sizeof d.releaseText));
  return {d.versionSeen != 0,
          d.bootloaderVersion,
          d.printIndex,
          d.preparationCode,
          SendsReleaseRecord(d.bootloaderVersion),
          text,
          run.image.printIndex,
          run.image.preparationCode};
}
