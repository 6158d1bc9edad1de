// The programming run in the Updater window against a scripted bootloader: which identifications
// get the programming-mode byte, which are refused before anything is sent, and what the window
// shows in its result label and status panels.
#include "engine/programming_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame_plan.h"
#include "engine/reply.h"
#include "engine/search.h"
#include "forms/application.h"
#include "images/chip_layout.h"
#include "images/names.h"
#include "images/region_table.h"
#include "pty_peer.h"
#include "recording_backend.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/windows.h"

namespace {

using Bytes = std::vector<uint8_t>;
const Bytes Ack{0x4B};

struct RunCase {
  const char* name;
  uint8_t chipCode;
  uint8_t version;
  uint8_t versionSeen;
  uint8_t devicePrint;
  uint8_t devicePreparation;
  int32_t programSize;
  uint8_t imagePrint;  // the image in the chip's column of row 0
  uint8_t imagePreparation;
  std::vector<PeerStep> device;
  std::vector<int> sentSizes;  // frames the device receives, with their checksums
  const char* result;          // the result label; %s stands for the image's board name
  const char* devicePanel;
  const char* infoPanel;
};

std::ostream& operator<<(std::ostream& out, const RunCase& c) {
  return out << c.name;
}

// A plain 130-byte image for chip 66 (column 0): two full frames, a last one of 2 bytes, the fix
// block; no EEPROM.
const std::vector<PeerStep> Frames66{{69, Ack}, {69, Ack}, {7, Ack}, {69, Ack}};
const std::vector<PeerStep> ModeThenFrames66{{1, Ack}, {69, Ack}, {69, Ack}, {7, Ack}, {69, Ack}};

// clang-format off
const RunCase RunCases[] = {
  {"Version5GetsTheProgrammingModeByte", 66,  5, 1, 0, 0,    130, 0, 0,    ModeThenFrames66,
   {1, 69, 69, 7, 69}, " Program Ok ", "Found 258", "Loaded 130 bytes (0000 to 0082)"},
  {"Version4GoesStraightToTheFrames",    66,  4, 1, 0, 0,    130, 0, 0,    Frames66,
   {69, 69, 7, 69},    " Program Ok ", "Found 258", "Loaded 130 bytes (0000 to 0082)"},
  {"OldBootloaderWithoutV",              66,  0, 0, 7, 0,    130, 5, 0x84, Frames66,
   {69, 69, 7, 69},    " Program Ok ", "Found 258", "Loaded 130 bytes (0000 to 0082)"},
  {"Version33IsRefused",                 66, 33, 1, 0, 0,    130, 0, 0,    {},
   {},                 " Incompatible Bootloader !! ", "", ""},
  {"UnknownChip",                        65,  5, 1, 0, 0,    130, 0, 0,    {},
   {},                 " Error !! ", "Unknow Device", ""},
  {"NoImage",                            66,  5, 1, 0, 0,      1, 0, 0,    {},
   {},                 " No Hex inside !! ", "Warning", ""},
  {"OtherBoardIsNotSuitable",            66,  5, 1, 6, 0x84, 130, 5, 0x84, {},
   {},                 "%s - Preparation 84", "Warning!!", "not suitable apparatus"},
};
// clang-format on

class ProgrammingRun : public ::testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    ResetReplyState();
    ResetStatusState();
    ResetRegionState();
    ResetChipLayout();
    MultiDeviceMode = 0;
    SetFormsBackend(&backend);
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    UpdaterSetupPending = 0;
    for (int i = 0; i < 130; ++i) program[i] = static_cast<uint8_t>(i);
  }
  void TearDown() override {
    Form1 = nullptr;
    form.reset();
    SetFormsBackend(nullptr);
    ResetRegionState();
  }

  RecordingBackend backend;
  std::unique_ptr<TForm1> form;
  PtyPeer peer;
  uint8_t program[130];
  uint8_t tail[4] = {0xA1, 0xA2, 0xA3, 0xA4};
};

TEST_P(ProgrammingRun, SendsAndShowsWhatTheIdentificationAllows) {
  const RunCase& c = GetParam();
  RegionTable[0][0] = RegionDescriptor{
      tail, 4, program, c.programSize, nullptr, 0, 1, c.imagePrint, c.imagePreparation, 1, 0};
  DeviceInfo.chipCode = c.chipCode;
  DeviceInfo.bootloaderVersion = c.version;
  DeviceInfo.versionSeen = c.versionSeen;
  DeviceInfo.printIndex = c.devicePrint;
  DeviceInfo.preparationCode = c.devicePreparation;
  peer.Run(c.device);

  EXPECT_EQ(PrgMode(Form1->ProgressBar1, Form1->StatusBar1), 0);

  std::vector<int> sizes;
  for (const Bytes& frame : peer.Frames()) sizes.push_back(static_cast<int>(frame.size()));
  EXPECT_EQ(sizes, c.sentSizes);
  EXPECT_TRUE(peer.Quiet(50)) << "nothing more is sent";
  char result[96];
  std::snprintf(result, sizeof result, c.result, PrintName(c.imagePrint));
  EXPECT_EQ(Form1->Label2.caption, result);
  EXPECT_EQ(Form1->StatusBar1.PanelText(DevicePanel), c.devicePanel);
  EXPECT_EQ(Form1->StatusBar1.PanelText(InfoPanel), c.infoPanel);
}

class SearchBeforeProgramming : public ProgrammingRun {};

TEST_F(SearchBeforeProgramming, WakesUntilAcknowledgedAndLeavesTheProgressBarNormal) {
  peer.Run({{1, {}}, {1, {}}, {1, {0x56, 0x05, 0x42, 0x02, 0x01, 0x4B}}});
  EXPECT_EQ(SearchDevice(Form1->ProgressBar1, Form1->StatusBar1), 0);
  EXPECT_EQ(peer.Frames(), (std::vector<Bytes>{{0xC2}, {0xC2}, {0xC2}}));
  EXPECT_EQ(Form1->StatusBar1.PanelText(MessagePanel), "Try 2");
  EXPECT_EQ(Form1->ProgressBar1.state, pbsNormal);
  EXPECT_EQ(Form1->ProgressBar1.position, 0);
  EXPECT_EQ(DeviceInfo.chipCode, 0x42);
  EXPECT_EQ(DeviceInfo.bootloaderVersion, 5);
}

TEST_F(SearchBeforeProgramming, StopLeavesTheProgressBarPausedAtZero) {
  backend.stopAt = 30;
  peer.Run({{1, {}}, {1, {}}});
  EXPECT_EQ(SearchDevice(Form1->ProgressBar1, Form1->StatusBar1), -3);
  EXPECT_EQ(peer.Frames().size(), 2u);
  EXPECT_EQ(Form1->Label2.caption, " User Abort !! ");
  EXPECT_EQ(Form1->ProgressBar1.state, pbsPaused);
  EXPECT_EQ(Form1->ProgressBar1.position, 0);
  EXPECT_EQ(Form1->ProgressBar1.max, 100);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgrammingRun, ::testing::ValuesIn(RunCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
