// The programming run in the Updater window against a scripted bootloader: which identifications
// get the programming-mode byte, which are refused before anything is sent, and what the window
// shows in its result label and status panels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame_plan.h"
#include "engine/reply.h"
#include "engine/search.h"
#include "engine/update_session.h"
#include "forms/application.h"
#include "images/chip_layout.h"
#include "images/names.h"
#include "images/region_table.h"
#include "pty_peer.h"
#include "recording_backend.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/window_instances.h"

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

// The Updater window over a scripted bootloader on COM1.
class UpdaterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStatusState();
    SetFormsBackend(&backend);
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->session.UseImages(images);
    form->session.UseLink(peer.link());
    backend.onStop = [this] { form->session.RequestStop(); };
    for (int i = 0; i < 130; ++i) program[i] = static_cast<uint8_t>(i);
  }
  void TearDown() override {
    Form1 = nullptr;
    form.reset();
    SetFormsBackend(nullptr);
  }
  SearchResult SearchDevice() { return form->session.SearchDevice(); }
  const DeviceInfoRecord& DeviceInfo() const { return form->session.Device(); }

  RecordingBackend backend;
  RegionTable images;
  std::unique_ptr<TForm1> form;
  PtyPeer peer;
  uint8_t program[130];
  uint8_t tail[4] = {0xA1, 0xA2, 0xA3, 0xA4};
};

class ProgrammingRun : public UpdaterRun, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ProgrammingRun, SendsAndShowsWhatTheIdentificationAllows) {
  const RunCase& c = GetParam();
  images.Fill(0, 0,
              RegionDescriptor{tail, 4, program, c.programSize, nullptr, 0, 1, c.imagePrint,
                               c.imagePreparation});
  DeviceInfoRecord device{};
  device.chipCode = c.chipCode;
  device.bootloaderVersion = c.version;
  device.versionSeen = c.versionSeen;
  device.printIndex = c.devicePrint;
  device.preparationCode = c.devicePreparation;
  form->session.UseDevice(device);
  peer.Run(c.device);

  EXPECT_EQ(form->session.ProgramDevice().next, LineNext::RunEnds);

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

class SearchBeforeProgramming : public UpdaterRun {};

TEST_F(SearchBeforeProgramming, WakesUntilAcknowledgedAndLeavesTheProgressBarNormal) {
  peer.Run({{1, {}}, {1, {}}, {1, {0x56, 0x05, 0x42, 0x02, 0x01, 0x4B}}});
  EXPECT_EQ(SearchDevice(), SearchResult::Found);
  EXPECT_EQ(peer.Frames(), (std::vector<Bytes>{{0xC2}, {0xC2}, {0xC2}}));
  EXPECT_EQ(Form1->StatusBar1.PanelText(MessagePanel), "Try 2");
  EXPECT_EQ(Form1->ProgressBar1.state, pbsNormal);
  EXPECT_EQ(Form1->ProgressBar1.position, 0);
  EXPECT_EQ(DeviceInfo().chipCode, 0x42);
  EXPECT_EQ(DeviceInfo().bootloaderVersion, 5);
}

TEST_F(SearchBeforeProgramming, StopLeavesTheProgressBarPausedAtZero) {
  backend.stopAt = 30;
  peer.Run({{1, {}}, {1, {}}});
  EXPECT_EQ(SearchDevice(), SearchResult::Stopped);
  EXPECT_EQ(peer.Frames().size(), 2u);
  EXPECT_EQ(Form1->Label2.caption, " User Abort !! ");
  EXPECT_EQ(Form1->ProgressBar1.state, pbsPaused);
  EXPECT_EQ(Form1->ProgressBar1.position, 0);
  EXPECT_EQ(Form1->ProgressBar1.max, 100);
}

// A bootloader that is busy answers N to every wake-up byte: each try waits out its slice, so the
// device has at least half a second to come free before the search gives up.
TEST_F(SearchBeforeProgramming, BusyDeviceGetsHalfASecondOverItsHundredTries) {
  peer.Run(std::vector<PeerStep>(100, {1, {0x4E}}));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SearchDevice(), SearchResult::NotFound);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(peer.Frames().size(), 100u);
  EXPECT_EQ(Form1->StatusBar1.PanelText(MessagePanel), "Device not Found");
}

// A device that is gone takes no wake-up byte: the search ends at the first byte it cannot send
// instead of waiting out the rest of its hundred tries.
TEST_F(SearchBeforeProgramming, ALostDeviceEndsTheSearchAtTheFirstByteNotSent) {
  peer.Run({{1, {}}});
  backend.onPump = [this] {
    if (backend.pumps == 1) peer.Vanish();
  };
  EXPECT_EQ(SearchDevice(), SearchResult::NotFound);
  EXPECT_EQ(backend.pumps, 20) << "the first try's wait, and no other";
  EXPECT_EQ(Form1->StatusBar1.PanelText(MessagePanel), "Device not Found");
}

// Two presses of Update, the device on COM1 exchanged in between. The first device's release
// record names the skip range 0x1000/0x100; the second gives none (or one that never closes), so it
// gets every block.
struct SecondDeviceCase {
  const char* name;
  Bytes releaseRecord;  // sent after the identification
};

std::ostream& operator<<(std::ostream& out, const SecondDeviceCase& c) {
  return out << c.name;
}

Bytes ReleaseRecord(int length, Bytes skipFields) {
  Bytes record{0x52, static_cast<uint8_t>(length), 0x00};
  record.resize(3 + 24, 'x');
  record.insert(record.end(), skipFields.begin(), skipFields.end());
  record.push_back(0x4B);
  return record;
}

const SecondDeviceCase SecondDevices[] = {
    {"NoReleaseRecord", {}},
    {"RecordWithoutSkipFields", ReleaseRecord(24, {})},
    // A skip byte lost on the line: the closing K becomes record data and the record never closes.
    {"RecordCutShortOnTheLine", ReleaseRecord(28, {0x00, 0x10, 0x00})},
};

class TwoPresses : public UpdaterRun, public ::testing::WithParamInterface<SecondDeviceCase> {
 protected:
  // A plain 16-bit image for chip 254 (column 6): 36 blocks of 256 bytes at addresses 0x0000 to
  // 0x1180, the last one sent as the last frame.
  static constexpr int BlockBytes = 256;
  static constexpr int Blocks = 36;
  static constexpr int FrameBytes = 5 + BlockBytes + 1;

  static std::vector<PeerStep> Device(const Bytes& releaseRecord, int programFrames) {
    Bytes identification{0x56, 0x09, 0xFE, 0x10, 0x11, 0x4B};
    identification.insert(identification.end(), releaseRecord.begin(), releaseRecord.end());
    std::vector<PeerStep> steps{{1, identification}, {1, Ack}};
    steps.insert(steps.end(), programFrames + 1, PeerStep{FrameBytes, Ack});
    return steps;
  }
  static std::vector<int> Addresses(const std::vector<Bytes>& frames) {
    std::vector<int> addresses;
    for (const Bytes& frame : frames) {
      if (frame.size() == FrameBytes)
        addresses.push_back(frame[0] << 16 | frame[1] << 8 | frame[2]);
    }
    return addresses;
  }

  std::vector<uint8_t> image = std::vector<uint8_t>(Blocks * BlockBytes, 0x5A);
};

TEST_P(TwoPresses, SkipRangeOfTheFirstDeviceIsNotKeptForTheSecond) {
  images.Fill(0, 6,
              RegionDescriptor{tail, 4, image.data(), static_cast<int32_t>(image.size()), nullptr,
                               0, 1, 0, 0});
  std::vector<PeerStep> script = Device(ReleaseRecord(28, {0x00, 0x10, 0x00, 0x01}), Blocks - 3);
  const size_t firstDeviceFrames = script.size();
  std::vector<PeerStep> second = Device(GetParam().releaseRecord, Blocks);
  script.insert(script.end(), second.begin(), second.end());
  peer.Run(script);

  Form1->Button1Click();
  EXPECT_EQ(Form1->Label2.caption, " Program Ok ");
  Form1->Label2.caption.clear();
  Form1->Button1Click();
  EXPECT_EQ(Form1->Label2.caption, " Program Ok ");

  std::vector<Bytes> frames = peer.Frames();
  ASSERT_EQ(frames.size(), script.size());
  std::vector<int> all;
  for (int block = 0; block < Blocks; ++block) all.push_back(block * BlockBytes / 2);
  all.push_back(0xA780);  // the fix block, right below the bootloader entry
  std::vector<int> skipping = all;
  std::erase_if(skipping, [](int address) { return address >= 0x0F80 && address <= 0x1080; });
  EXPECT_EQ(Addresses({frames.begin(), frames.begin() + firstDeviceFrames}), skipping);
  EXPECT_EQ(Addresses({frames.begin() + firstDeviceFrames, frames.end()}), all);
}

INSTANTIATE_TEST_SUITE_P(SecondDevice, TwoPresses, ::testing::ValuesIn(SecondDevices),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Table, ProgrammingRun, ::testing::ValuesIn(RunCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
