// Device search: the configured port opened afresh and the wake-up byte sent until the bootloader
// acknowledges with its identification.
#include "engine/search.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/checked_frame.h"
#include "engine/reply.h"
#include "forms/controls.h"
#include "serial/port_open.h"
#include "serial/port_table.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/windows.h"

uint8_t WakeSelector;

namespace {

constexpr int SearchTries = 100;
constexpr int TryWaitMs = 100;

// The wake-up byte tells the bootloader which tool family calls it.
struct WakeRow {
  uint8_t selector;
  uint8_t wakeByte;
};
constexpr WakeRow WakeBytes[] = {{1, 0xC6}, {2, 0xC5}};
constexpr uint8_t DefaultWakeByte = 0xC2;
constexpr uint8_t UpgradeWakeByte = 0xC5;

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

void ShowTry(TProgressBar& progressBar, TStatusBar& statusBar, int attempt) {
  if (Form6 != nullptr) {
    ShowProgress("Search Device", clBlack);
    progressBar.SetPosition(SearchTries - attempt);
  } else if (Form5 != nullptr) {
    progressBar.SetPosition(SearchTries - attempt);
    statusBar.SetPanelText(MessagePanel, "Search Device");
  } else {
    char text[16];
    std::snprintf(text, sizeof text, "Try %d", attempt);
    statusBar.SetPanelText(MessagePanel, text);
  }
}

}  // namespace

uint8_t WakeByte() {
  if (Form5 != nullptr) return UpgradeWakeByte;
  for (const WakeRow& row : WakeBytes) {
    if (row.selector == WakeSelector) return row.wakeByte;
  }
  return DefaultWakeByte;
}

int16_t SearchDevice(TProgressBar& progressBar, TStatusBar& statusBar) {
  OpenedPort = -1;
  if (Form1 != nullptr) Form1->Label2.Hide();
  progressBar.SetPosition(0);
  progressBar.SetSmooth(true);
  OpenConfiguredPort();
  ShowPortPanel(statusBar);
  ShowUpdateBusy();
  if (FlushPort(ConfiguredPort) < 0) {
    ShowUpdateIdle();
    return -1;
  }
  ResetReplyRecord();
  uint8_t wake = WakeByte();
  progressBar.SetState(pbsPaused);
  progressBar.SetMax(SearchTries);
  bool found = false;
  for (int attempt = 0; attempt < SearchTries && !found; ++attempt) {
    DrainInput();
    ClearDeviceInfo();
    ShowTry(progressBar, statusBar, attempt);
    ReplyParser.ackReceived = 0;
    ReplyParser.refusalReceived = 0;
    WritePort(ConfiguredPort, &wake, 1);
    ReplyEvent event = WaitReply(TryWaitMs);
    if (event == -2) {
      ReportResult(-2);
      progressBar.SetPosition(0);
      return -3;
    }
    found = event == 1;
  }
  progressBar.SetState(pbsNormal);
  progressBar.SetPosition(0);
  if (!found) {
    statusBar.SetPanelText(MessagePanel, "Device not Found");
    ShowUpdateIdle();
    return -2;
  }
  return 0;
}
