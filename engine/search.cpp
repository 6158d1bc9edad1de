// Device search: the configured port opened afresh and the wake-up byte sent until the bootloader
// acknowledges with its identification.
#include "engine/search.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/checked_frame.h"
#include "engine/link.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "images/region_table.h"

uint8_t WakeSelector;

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

void ResetReplyRecord() {
  ReplyParser.recordState = 0;
  DeviceInfo.releaseText[0] = 0;
  // Whole fields: a device that names no skip range must not inherit the bytes of the one before.
  std::fill(std::begin(DeviceInfo.skipStartBytes), std::end(DeviceInfo.skipStartBytes), 0);
  std::fill(std::begin(DeviceInfo.skipLengthBytes), std::end(DeviceInfo.skipLengthBytes), 0);
  DeviceInfo.skipStart = 0;
  DeviceInfo.skipLength = 0;
  // Another device may sit on another kind of link.
  LinkAnswersEarly = 0;
  ClearDeviceInfo();
}

}  // namespace

uint8_t WakeByte() {
  for (const WakeRow& row : WakeBytes) {
    if (row.selector == WakeSelector) return row.wakeByte;
  }
  return DefaultWakeByte;
}

int16_t SearchDevice() {
  RunEvents& events = Events();
  BeginRun();
  Link& link = CurrentLink();
  events.SearchStarted();
  events.BarPosition(0);
  events.BarSmooth(true);
  link.Open();
  events.PortOpened();
  events.Busy();
  if (!link.Flush()) {
    FinishRun(RunCode::PortNotUsable);
    return -1;
  }
  ResetReplyRecord();
  uint8_t wake = WakeByte();
  events.BarState(ProgressState::Paused);
  events.BarMax(SearchTries);
  bool found = false;
  for (int attempt = 0; attempt < SearchTries && !found; ++attempt) {
    DrainInput();
    ClearDeviceInfo();
    events.SearchTry(attempt, SearchTries);
    ReplyParser.ackReceived = 0;
    ReplyParser.refusalReceived = 0;
    // A port that takes no byte has lost its device: no later try can reach it either.
    if (!link.Write(&wake, 1)) break;
    ReplyEvent event = WaitReply(TryWaitMs);
    if (event == -2) {
      ReportResult(-2);
      events.BarPosition(0);
      return -3;
    }
    found = event == 1;
  }
  events.BarState(ProgressState::Normal);
  events.BarPosition(0);
  if (!found) {
    FinishRun(RunCode::DeviceNotFound);
    return -2;
  }
  return 0;
}

// Erased flash in the device's text field reads 0xFF: it names no release.
Identification CurrentIdentification() {
  const DeviceInfoRecord& d = DeviceInfo;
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
          CurrentImage.printIndex,
          CurrentImage.preparationCode};
}
