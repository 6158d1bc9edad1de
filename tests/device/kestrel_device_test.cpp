// kestrel-device as a process on a real pseudo-terminal: identification, release record, checked
// frames, the files and summary it leaves, its COM link, vanishing, pacing and its arguments.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "device_process.h"
#include "images/scramble_key.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes Identification254 = {0x56, 0x09, 0xFE, 0x10, 0x11, 0x4B};
const std::vector<std::string> Device254 = {"--chip",  "254", "--version", "9",
                                            "--print", "16",  "--prep",    "0x11"};

Bytes WithChecksum(Bytes frame) {
  uint8_t sum = 0;
  for (uint8_t byte : frame) sum = static_cast<uint8_t>(sum + byte);
  frame.push_back(static_cast<uint8_t>(-sum));
  return frame;
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class KestrelDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrel-device-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    setenv("KESTREL_PORTS", (folder / "ports").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KESTREL_PORTS");
    fs::remove_all(folder);
  }

  fs::path folder;
};

TEST_F(KestrelDeviceTest, AnswersEveryWakeUpAlsoAfterThePortWasReopened) {
  DeviceProcess device(Device254);
  ASSERT_EQ(device.PtyPath().rfind("/dev/pts/", 0), 0u) << device.PtyPath();
  for (uint8_t wake : {0xC2, 0xC5, 0xC6}) {
    UpdaterEnd port(device.PtyPath());
    ASSERT_TRUE(port.IsOpen());
    port.Send({wake});
    EXPECT_EQ(port.Receive(6), Identification254);
  }
  device.Signal(SIGTERM);
  EXPECT_EQ(device.Wait(0), 0);
  EXPECT_NE(device.Output().find("\"end\":\"signal\""), std::string::npos) << device.Output();
  EXPECT_NE(device.Output().find("\"identifications\":3"), std::string::npos);
}

TEST_F(KestrelDeviceTest, FollowsTheIdentificationWithTheReleaseRecord) {
  DeviceProcess device(
      With(Device254, {"--release", "FW 2.7", "--skip-start", "0x1000", "--skip-length", "0x100"}));
  UpdaterEnd port(device.PtyPath());
  port.Send({0xC2});
  Bytes answer = port.Receive(38);
  ASSERT_EQ(answer.size(), 38u);
  EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 6), Identification254);
  EXPECT_EQ(Bytes(answer.begin() + 6, answer.begin() + 15),
            (Bytes{'R', 28, 0x00, 'F', 'W', ' ', '2', '.', '7'}));
  EXPECT_EQ(Bytes(answer.end() - 5, answer.end()), (Bytes{0x00, 0x10, 0x00, 0x01, 'K'}));
}

// A short run on code 72 with the build's constant 0x5A: one program block, the fix block and one
// EEPROM byte; the device then ends by itself and leaves its files.
TEST_F(KestrelDeviceTest, ChecksFramesAndLeavesWhatItReceived) {
  fs::path flash = folder / "flash.hex";
  fs::path eeprom = folder / "eeprom.hex";
  fs::path summary = folder / "summary.json";
  DeviceProcess device({"--chip", "72", "--version", "9", "--link", "COM5", "--flash-out",
                        flash.string(), "--eeprom-out", eeprom.string(), "--summary",
                        summary.string()});
  fs::path link = folder / "ports/com5";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link).string(), device.PtyPath());

  UpdaterEnd port(device.PtyPath());
  port.Send({0xC2});
  ASSERT_EQ(port.Receive(6).size(), 6u);
  port.Send({0xCC});
  EXPECT_EQ(port.Receive(1), Bytes{'K'});

  const uint8_t key0 = ScrambleKeyWith(0x5A, 0x00);
  Bytes first = {0x00, 0x00, 0x00, 0x40};
  for (uint8_t plain : {0x40, 0xEF, 0x7F, 0xF0}) first.push_back(plain ^ key0);
  for (int i = 4; i < 64; ++i) first.push_back(static_cast<uint8_t>(i) ^ key0);
  Bytes good = WithChecksum(first);
  Bytes bad = good;
  bad.back() ^= 0xFF;
  port.Send(bad);
  EXPECT_EQ(port.Receive(1), Bytes{'N'});
  port.Send(good);
  EXPECT_EQ(port.Receive(1), Bytes{'K'});

  const uint8_t keyEnd = ScrambleKeyWith(0x5A, 0x40);
  Bytes fix = {0x00, 0xFE, 0x40, 0x40};
  for (int i = 0; i < 64; ++i) fix.push_back((i < 56 ? 0xFF : 0xA0 + i) ^ keyEnd);
  port.Send(WithChecksum(fix));
  EXPECT_EQ(port.Receive(1), Bytes{'K'});
  port.Send({0x40, 0x00, 0x12, 0x01, 0x00, 0xAD});
  EXPECT_EQ(port.Receive(1), Bytes{'K'});

  EXPECT_EQ(device.Wait(15000), 0) << "a written device ends by itself";
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  std::string flashHex = FileText(flash);
  EXPECT_EQ(flashHex.rfind(":1000000040EF7FF004050607", 0), 0u) << flashHex;
  EXPECT_NE(flashHex.find(":10FE7000FFFFFFFFFFFFFFFFD8D9DADBDCDDDEDF"), std::string::npos);
  EXPECT_EQ(FileText(eeprom), ":0100000012ED\n:00000001FF\n");
  std::string json = FileText(summary);
  for (const char* field :
       {"\"end\":\"done\"", "\"frames\":4", "\"badChecksums\":1", "\"resends\":0",
        "\"fixFrames\":1", "\"written\":true", "\"key\":90", "\"violations\":0",
        "\"framesBeforeProgramMode\":0", "\"wrongJumps\":0", "\"jumpReceived\":true",
        "\"jump\":65152", "\"jumpCorrect\":true", "\"line\":{\"inDropped\":0"}) {
    EXPECT_NE(json.find(field), std::string::npos) << field << " in " << json;
  }
}

TEST_F(KestrelDeviceTest, VanishesOnceTheAnswerToItsLastFrameWasRead) {
  DeviceProcess device(With(Device254, {"--vanish-after", "1"}));
  UpdaterEnd port(device.PtyPath());
  port.Send({0xC2});
  port.Receive(6);
  port.Send({0xCC});
  port.Receive(1);
  Bytes frame = {0x00, 0x00, 0x00, 0x00, 0x08, 1, 2, 3, 4, 5, 6, 7, 8};
  port.Send(WithChecksum(frame));
  EXPECT_EQ(port.Receive(1), Bytes{'K'});
  EXPECT_EQ(device.Wait(10000), 0);
  EXPECT_NE(device.Output().find("\"end\":\"vanished\""), std::string::npos);
  EXPECT_TRUE(port.Receive(1, 100).empty());
}

TEST_F(KestrelDeviceTest, APacedLineCarriesTheSameAnswers) {
  DeviceProcess device(With(Device254, {"--pace", "9600"}));
  UpdaterEnd port(device.PtyPath());
  port.Send({0xC2});
  EXPECT_EQ(port.Receive(6), Identification254);
  port.Send({0xCC});
  EXPECT_EQ(port.Receive(1), Bytes{'K'});
}

// The stray K and the late refusal reach the updater in that order, on a paced line, an unpaced
// one and behind an adapter that holds answers; the frame's resend is answered after its write.
TEST_F(KestrelDeviceTest, ALateRefusalReachesTheUpdaterBehindItsStrayK) {
  for (const std::vector<std::string>& line : std::vector<std::vector<std::string>>{
           {}, {"--pace", "115200"}, {"--adapter-latency", "16"}}) {
    DeviceProcess device(With(With(Device254, {"--late-n", "1:20"}), line));
    UpdaterEnd port(device.PtyPath());
    port.Send({0xC2});
    ASSERT_EQ(port.Receive(6), Identification254);
    port.Send({0xCC});
    EXPECT_EQ(port.Receive(1), Bytes{'K'});
    Bytes frame = {0x00, 0x00, 0x00, 0x00, 0x08, 1, 2, 3, 4, 5, 6, 7, 8};
    port.Send(WithChecksum(frame));
    EXPECT_EQ(port.Receive(2), (Bytes{'K', 'N'})) << ::testing::PrintToString(line);
    port.Send(WithChecksum(frame));
    EXPECT_EQ(port.Receive(1), Bytes{'K'}) << ::testing::PrintToString(line);
  }
}

TEST_F(KestrelDeviceTest, TellsItsOptionsAndRefusesBadArguments) {
  DeviceProcess help({"--help"});
  EXPECT_EQ(help.Wait(10000), 0);
  for (const char* option :
       {"--chip",         "--device",       "--refuse",      "--silent",
        "--noise",        "--vanish-after", "--only-n",      "--pace",
        "--link",         "--flash-out",    "--eeprom-out",  "--summary",
        "--answer-again", "--key",          "--line-in",     "--line-out",
        "--late-ack",     "--seed",         "--late-n",      "--erase-on",
        "--erase-time",   "--write-time",   "--eeprom-time", "--adapter-latency"}) {
    EXPECT_NE(help.Output().find(option), std::string::npos) << option;
  }
  DeviceProcess bad({"--version", "9"});
  EXPECT_EQ(bad.Wait(10000), 2);
  EXPECT_TRUE(bad.PtyPath().empty());
}

}  // namespace
