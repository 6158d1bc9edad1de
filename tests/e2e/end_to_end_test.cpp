// The CLI of each example build against kestrel-device on a pseudo-terminal: successful runs
// checked against the device's memory, every failure text, resends, stop, a vanishing device, and
// the line's figures behind a slow USB-serial adapter.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "expected_memory.h"
#include "processes.h"

namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

struct CliRun {
  int status;
  std::string output;
};

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-e2e-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/ports");
    std::filesystem::create_directories(dir + "/settings");
    environment = {"KESTREL_PORTS=" + dir + "/ports", "KESTREL_SETTINGS_ROOT=" + dir + "/settings",
                   "XDG_RUNTIME_DIR=" + dir, "XDG_CONFIG_HOME=" + dir + "/config"};
  }
  void TearDown() override {
    if (device > 0) {
      kill(device, SIGKILL);
      WaitExit(device, 5s);
    }
    std::filesystem::remove_all(dir);
  }

  void StartDevice(const Args& args) {
    Args argv{KESTREL_DEVICE,      "--link",           "COM1",
              "--flash-out",       dir + "/flash.hex", "--eeprom-out",
              dir + "/eeprom.hex", "--summary",        dir + "/summary.json"};
    argv.insert(argv.end(), args.begin(), args.end());
    device = Spawn(argv, environment, dir + "/device.out");
    ASSERT_GT(device, 0);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(dir + "/ports/com1")) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ReadFile(dir + "/device.out");
      std::this_thread::sleep_for(10ms);
    }
  }

  pid_t StartCli(const std::string& program, const std::string& port = "COM1",
                 Session session = Session::Shared) {
    return Spawn({program, "--port", port}, environment, dir + "/cli.out", session);
  }

  CliRun Finish(pid_t cli, std::chrono::seconds timeout = 60s) {
    int status = WaitExit(cli, timeout);
    return {status, ReadFile(dir + "/cli.out")};
  }

  CliRun RunCli(const std::string& program, const std::string& port = "COM1",
                Session session = Session::Shared) {
    return Finish(StartCli(program, port, session));
  }

  // Ends the device, which then writes its memories and summary.
  std::string StopDevice() {
    kill(device, SIGTERM);
    EXPECT_EQ(WaitExit(device, 20s), 0) << ReadFile(dir + "/device.out");
    device = -1;
    return ReadFile(dir + "/summary.json");
  }

  Memory Flash(const std::string& name = "flash.hex") { return ReadHexMemory(dir + "/" + name); }
  Memory Eeprom(const std::string& name = "eeprom.hex") { return ReadHexMemory(dir + "/" + name); }

  std::string dir;
  std::vector<std::string> environment;
  pid_t device = -1;
};

Args With(Args base, const Args& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// A line of the CLI shows the text exactly, blanks included, after its place.
bool Shows(const std::string& output, const std::string& text) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    size_t colon = line.find(": ");
    if (colon != std::string::npos && line.substr(colon + 2) == text) return true;
  }
  return false;
}

// The image bar of the Upgrade window, as "position/maximum" at each change, in order.
std::vector<std::string> ImageBar(const std::string& output) {
  std::vector<std::string> steps;
  std::istringstream lines(output);
  const std::string place = "image bar: ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(place, 0) == 0) steps.push_back(line.substr(place.size()));
  }
  return steps;
}

// The first number given to a field of the device's summary.
int SummaryField(const std::string& summary, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(summary, match, std::regex("\"" + name + "\":(-?[0-9]+)"))) return -1;
  return std::stoi(match[1]);
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// What the device reports of a run that wrote each of its devices properly: every frame came in
// programming mode (0xCC first from version 5 on), none reached into the bootloader, and the jump
// over the reset vector leads to the entry of the device's own bootloader.
void ExpectWrittenProperly(const std::string& summary, int devices = 1) {
  EXPECT_EQ(SummaryField(summary, "framesBeforeProgramMode"), 0) << summary;
  EXPECT_EQ(SummaryField(summary, "violations"), 0) << summary;
  EXPECT_EQ(SummaryField(summary, "wrongJumps"), 0) << summary;
  EXPECT_EQ(Occurrences(summary, "\"jumpCorrect\":true"), devices) << summary;
}

// The device heard the build's wake-up byte and no other; told to, it answers no other either.
void ExpectOnlyWakeByte(const std::string& summary, const std::string& wake) {
  for (const char* byte : {"C2", "C5", "C6"}) {
    if (wake == byte) {
      EXPECT_GT(SummaryField(summary, byte), 0) << summary;
    } else {
      EXPECT_EQ(SummaryField(summary, byte), 0) << byte << ": " << summary;
    }
  }
}

TEST_F(EndToEnd, UpdaterWritesChip254WithReleaseRecordAndSkipRange) {
  Args args = Device254;
  args.insert(args.end(), {"--release", "Motor release 2.1", "--skip-start", "0x1000",
                           "--skip-length", "0x100"});
  StartDevice(args);
  CliRun run = RunCli(UPDATER_CLI);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Shows(run.output, " Program Ok ")) << run.output;
  EXPECT_TRUE(Shows(run.output, "Motor release 2.1")) << run.output;
  ExpectWrittenProperly(StopDevice());
  EXPECT_EQ(MemoryDifference(Flash(), ExpectedFlash(DATA_DIR, Chip254, {0x1000, 0x100})), "");
}

// The run waits for the record's closing K only so long, then writes all the same.
TEST_F(EndToEnd, UpdaterGoesOnWhenTheReleaseRecordNeverEnds) {
  StartDevice(With(Device254, {"--release", "Motor release 2.1", "--endless-record"}));
  CliRun run = RunCli(UPDATER_CLI);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Shows(run.output, " Program Ok ")) << run.output;
  ExpectWrittenProperly(StopDevice());
  EXPECT_EQ(MemoryDifference(Flash(), ExpectedFlash(DATA_DIR, Chip254)), "");
}

TEST_F(EndToEnd, UpdaterWritesChip72WithItsEeprom) {
  StartDevice(With(Device72, {"--wake-byte", "0xC2"}));
  CliRun run = RunCli(UPDATER_CLI);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Shows(run.output, " Program Ok ")) << run.output;
  std::string summary = StopDevice();
  ExpectWrittenProperly(summary);
  ExpectOnlyWakeByte(summary, "C2");
  EXPECT_EQ(SummaryField(summary, "programMode"), 1) << summary;
  EXPECT_EQ(MemoryDifference(Flash(), ExpectedFlash(DATA_DIR, Chip72)), "");
  EXPECT_EQ(MemoryDifference(Eeprom(), ExpectedEeprom(DATA_DIR, Chip72)), "");
}

// A build with a manifest of its own writes its own firmware, not the example builds' image for the
// same chip.
TEST_F(EndToEnd, BuildWithItsOwnManifestWritesItsOwnImage) {
  Target own = Chip72;
  own.firmwareHex = "relay_26k80.hex";
  own.tailHex = "relay_26k80_tail.hex";
  StartDevice(Device72);
  CliRun run = RunCli(OWNIMAGES_CLI);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Shows(run.output, " Program Ok ")) << run.output;
  ExpectWrittenProperly(StopDevice());
  EXPECT_EQ(MemoryDifference(Flash(), ExpectedFlash(OWNIMAGES_IMAGES, own)), "");
  EXPECT_EQ(MemoryDifference(Eeprom(), ExpectedEeprom(OWNIMAGES_IMAGES, own)), "");
}

// A bootloader below version 5 is not asked into programming mode and keeps the older layout.
TEST_F(EndToEnd, UpdaterWritesAVersion4BootloaderWithoutProgrammingMode) {
  StartDevice({"--chip", "72", "--version", "4", "--print", "5", "--prep", "0x84"});
  CliRun run = RunCli(UPDATER_CLI);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Shows(run.output, " Program Ok ")) << run.output;
  std::string summary = StopDevice();
  ExpectWrittenProperly(summary);
  EXPECT_EQ(SummaryField(summary, "programMode"), 0) << summary;
  EXPECT_EQ(MemoryDifference(Flash(), ExpectedFlash(DATA_DIR, Chip72Old)), "");
}

// The example Loader identity names no wake-up selector: it wakes with 0xC2, as the Updater does.
TEST_F(EndToEnd, LoaderWritesAnOldBootloaderWithoutV) {
  StartDevice({"--chip", "72", "--version", "0", "--old", "--wake-byte", "0xC2"});
  CliRun run = RunCli(LOADER_CLI);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Shows(run.output, "Successfully updated")) << run.output;
  std::string summary = StopDevice();
  ExpectWrittenProperly(summary);
  ExpectOnlyWakeByte(summary, "C2");
  EXPECT_EQ(SummaryField(summary, "programMode"), 0) << summary;
  EXPECT_EQ(MemoryDifference(Flash(), ExpectedFlash(DATA_DIR, Chip72Old)), "");
  EXPECT_EQ(MemoryDifference(Eeprom(), ExpectedEeprom(DATA_DIR, Chip72Old)), "");
}

// A Loader identity with a keyword of selector 1 wakes with 0xC6, one with the selector 2 keyword
// with 0xC5; each device answers only that byte.
TEST_F(EndToEnd, LoaderSelectorsWakeWithTheirOwnByte) {
  struct Case {
    const char* cli;
    const char* wake;
    const char* counted;
  };
  for (const Case& c :
       {Case{WAKESELECTOR1_CLI, "0xC6", "C6"}, Case{WAKESELECTOR2_CLI, "0xC5", "C5"}}) {
    StartDevice({"--chip", "67", "--version", "5", "--wake-byte", c.wake});
    CliRun run = RunCli(c.cli);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Shows(run.output, "Successfully updated")) << run.output;
    ExpectOnlyWakeByte(StopDevice(), c.counted);
  }
}

TEST_F(EndToEnd, UpgradeWritesBothImagesIntoTwoDevicesInOneRun) {
  StartDevice({"--device", "chip=254,version=9,print=16,prep=0x11", "--device",
               "chip=72,version=5,print=5,prep=0x84", "--wake-byte", "0xC5"});
  CliRun run = RunCli(UPGRADE_CLI);
  EXPECT_EQ(run.status, 0) << run.output;
  // Two pending images: the bar counts up to its maximum, one step per written device.
  EXPECT_EQ(ImageBar(run.output), (std::vector<std::string>{"0/3", "2/3", "3/3"})) << run.output;
  const std::string summary = StopDevice();
  ExpectWrittenProperly(summary, 2);
  ExpectOnlyWakeByte(summary, "C5");
  EXPECT_EQ(MemoryDifference(Flash("flash-1.hex"), ExpectedFlash(DATA_DIR, Chip254)), "");
  EXPECT_EQ(MemoryDifference(Flash("flash-2.hex"), ExpectedFlash(DATA_DIR, Chip72)), "");
  EXPECT_EQ(MemoryDifference(Eeprom("eeprom-2.hex"), ExpectedEeprom(DATA_DIR, Chip72)), "");
}

// A written device that answers again gets the access and follow-up frames instead of a rewrite.
TEST_F(EndToEnd, UpgradeSendsAccessAndFollowUpFramesToADeviceThatAnswersAgain) {
  StartDevice({"--device", "chip=254,version=9,print=16,prep=0x11,answer-again", "--device",
               "chip=72,version=5,print=5,prep=0x84"});
  CliRun run = RunCli(UPGRADE_CLI);
  EXPECT_EQ(run.status, 0) << run.output;
  // The device that answers again leaves the bar one short of its maximum until the next one.
  EXPECT_EQ(ImageBar(run.output), (std::vector<std::string>{"0/3", "2/3", "3/3"})) << run.output;
  std::string summary = StopDevice();
  ExpectWrittenProperly(summary, 2);
  EXPECT_NE(summary.find("\"sumFrames\":[{\"command\":0,\"payload\":\"" UPGRADE_ACCESS
                         "\",\"sumOk\":true},{\"command\":4,\"payload\":\"\",\"sumOk\":true}]"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\"answeredAgain\":true"), std::string::npos) << summary;
  EXPECT_EQ(MemoryDifference(Flash("flash-2.hex"), ExpectedFlash(DATA_DIR, Chip72)), "");
}

TEST_F(EndToEnd, RefusedFramesAreResentAndTheRunSucceeds) {
  Args args = Device254;
  args.insert(args.end(), {"--refuse", "2x2", "--refuse", "40"});
  StartDevice(args);
  CliRun run = RunCli(UPDATER_CLI);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Shows(run.output, "Resend 1")) << run.output;
  std::string summary = StopDevice();
  ExpectWrittenProperly(summary);
  EXPECT_EQ(SummaryField(summary, "resends"), 3) << summary;
  EXPECT_EQ(MemoryDifference(Flash(), ExpectedFlash(DATA_DIR, Chip254)), "");
}

struct FailureCase {
  const char* name;
  Args device;
  const char* text;
  Session session = Session::Shared;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class Failures : public EndToEnd, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, EndWithTheirTextAndExitStatusOne) {
  const FailureCase& c = GetParam();
  StartDevice(c.device);
  CliRun run = RunCli(UPDATER_CLI, "COM1", c.session);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Shows(run.output, c.text)) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Failures,
    ::testing::Values(
        FailureCase{"SilentProgramFrame", With(Device254, {"--silent", "3"}), " not Response "},
        FailureCase{"RefusedFiveTimes", With(Device254, {"--refuse", "4x5"}), " CHK Error !! "},
        FailureCase{
            "VersionTooNew", {"--chip", "254", "--version", "33"}, " Incompatible Bootloader !! "},
        FailureCase{"PlaceholderImage", {"--chip", "66"}, " No Hex inside !! "},
        FailureCase{"ChipNotInTable", {"--chip", "99"}, " Error !! "},
        FailureCase{"ChipNotInTableNamed", {"--chip", "99"}, "Unknow Device"},
        FailureCase{"WrongBoard",
                    {"--chip", "254", "--version", "9", "--print", "5", "--prep", "0x11"},
                    "MOTOR-2 - Preparation 11"},
        FailureCase{"OnlyRefusals", {"--chip", "254", "--only-n"}, "Device not Found"},
        // In a session of its own the port could become the program's controlling terminal, and
        // its hangup would then end the program instead of the run.
        FailureCase{"VanishesMidRun", With(Device254, {"--vanish-after", "5"}), " not Response ",
                    Session::Own}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Faults that once ended in a success over a wrongly written device: each device of the run holds
// its image after it, or nothing when the run refuses it before any frame.
struct DeviceFaultCase {
  const char* name;
  const char* cli;
  Args device;
  int status;
  const char* text;                  // shown by the window
  const char* cause;                 // the CLI's own line naming the cause, or empty
  std::vector<const Target*> holds;  // per device: its image, or null for nothing written
};

void PrintTo(const DeviceFaultCase& c, std::ostream* out) {
  *out << c.name;
}

const Args FirstBlockRelease{"--release", "First block",   "--skip-start",
                             "1",         "--skip-length", "0x100"};

// clang-format off
const DeviceFaultCase DeviceFaultCases[] = {
  {"RefusalAndKInOneAnswer", UPDATER_CLI, With(Device254, {"--n-then-k", "3"}), 0,
   " Program Ok ", "", {&Chip254}},
  // A late duplicate K of the last program frame while the fix block arrives, and the fix block
  // refused: the refusal is no longer taken for the next frame's.
  {"LateDuplicateKBeforeARefusedFixBlock", LOADER_CLI,
   With(Device72, {"--pace", "115200", "--late-ack", "163:66", "--refuse", "164"}), 0,
   "Successfully updated", "", {&Chip72}},
  {"LateRefusalOfTheFixBlock", LOADER_CLI, With(Device72, {"--pace", "115200", "--late-n", "164:3"}),
   0, "Successfully updated", "", {&Chip72}},
  {"LateDuplicateKOnALineWithoutWireTime", UPDATER_CLI,
   With(Device254, {"--late-ack", "20:1", "--refuse", "21"}), 0, " Program Ok ", "", {&Chip254}},
  // A page erase behind a 16 ms adapter answers later than a stray K: one slow answer decides
  // nothing about the line, and a refusal ten frames later is still sent again in order.
  {"SlowPageEraseBehindAnAdapter", UPDATER_CLI,
   With(Device254, {"--pace", "115200", "--adapter-latency", "16", "--late-ack", "24:1",
                    "--refuse", "30"}), 0, " Program Ok ", "", {&Chip254}},
  {"StaleKBeforeTheIdentification", UPDATER_CLI, With(Device72, {"--stale-k"}), 0,
   " Program Ok ", "", {&Chip72}},
  {"EchoingLine", UPDATER_CLI, With(Device254, {"--echo"}), 1,
   " Error !! ", "the line echoes what is sent", {nullptr}},
  {"SkipRangeOverTheFirstBlock", UPDATER_CLI, With(Device254, FirstBlockRelease), 1,
   " Error !! ", "skip range (start 0x1, length 0x100) covers the first block", {nullptr}},
  {"SkipRangeOfLengthZero", LOADER_CLI,
   With(Device254, {"--release", "Zero", "--skip-start", "0x80", "--skip-length", "0"}), 0,
   "Successfully updated", "", {&Chip254}},
  // The second device's preparation byte equals the closing K; the first one's 0x01 must not
  // stand in for it.
  {"SecondDevicePreparationK", UPGRADE_CLI,
   {"--device", "chip=72,version=5,print=5,prep=0x01", "--device",
    "chip=254,version=9,print=16,prep=0x4B"}, 1,
   " Error !! ", "one of its bytes equals the closing K", {&Chip72, nullptr}},
};
// clang-format on

class DeviceFaults : public EndToEnd, public ::testing::WithParamInterface<DeviceFaultCase> {};

TEST_P(DeviceFaults, NeverSucceedOverAWrongDevice) {
  const DeviceFaultCase& c = GetParam();
  StartDevice(c.device);
  CliRun run = RunCli(c.cli);
  EXPECT_EQ(run.status, c.status) << run.output;
  EXPECT_TRUE(Shows(run.output, c.text)) << run.output;
  if (*c.cause != 0) {
    EXPECT_NE(run.output.find(c.cause), std::string::npos) << run.output;
  }
  const std::string summary = StopDevice();
  EXPECT_EQ(SummaryField(summary, "violations"), 0) << summary;
  for (size_t i = 0; i < c.holds.size(); ++i) {
    const std::string suffix = c.holds.size() > 1 ? "-" + std::to_string(i + 1) : "";
    const Memory flash = Flash("flash" + suffix + ".hex");
    if (c.holds[i] == nullptr) {
      EXPECT_EQ(MemoryDifference(flash, {}), "") << "device " << i + 1 << " stays unwritten";
    } else {
      EXPECT_EQ(MemoryDifference(flash, ExpectedFlash(DATA_DIR, *c.holds[i])), "")
          << "device " << i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceFaults, ::testing::ValuesIn(DeviceFaultCases),
                         [](const ::testing::TestParamInfo<DeviceFaultCase>& info) {
                           return info.param.name;
                         });

// A device that vanished mid-run and is plugged in again is written whole by the next run.
TEST_F(EndToEnd, NextRunWritesADeviceThatCameBack) {
  StartDevice(With(Device254, {"--vanish-after", "5", "--reappear"}));
  CliRun first = RunCli(UPDATER_CLI);
  EXPECT_EQ(first.status, 1) << first.output;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::is_symlink(dir + "/ports/com1")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(10ms);
  }
  CliRun second = RunCli(UPDATER_CLI);
  EXPECT_EQ(second.status, 0) << second.output;
  ExpectWrittenProperly(StopDevice());
  EXPECT_EQ(MemoryDifference(Flash(), ExpectedFlash(DATA_DIR, Chip254)), "");
}

// A port with nothing behind it: 100 wake-up bytes of 100 ms each.
TEST_F(EndToEnd, SilentPortEndsTheSearchWithDeviceNotFound) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::filesystem::create_symlink(ptsname(master), dir + "/ports/com1");
  CliRun run = RunCli(UPDATER_CLI);
  close(master);
  close(slave);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Shows(run.output, "Try 99")) << run.output;
  EXPECT_TRUE(Shows(run.output, "Device not Found")) << run.output;
}

TEST_F(EndToEnd, MissingPortIsAnInvalidPort) {
  CliRun run = RunCli(UPDATER_CLI, "COM200");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Shows(run.output, "Invalid Port Com")) << run.output;
}

// Ctrl-C presses the stop button: the paced run is stopped while it programs.
TEST_F(EndToEnd, InterruptStopsTheRunWithUserAbort) {
  StartDevice(With(Device254, {"--pace", "115200"}));
  pid_t cli = StartCli(UPDATER_CLI);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (ReadFile(dir + "/cli.out").find("Programming") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  kill(cli, SIGINT);
  CliRun run = Finish(cli);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Shows(run.output, " User Abort !! ")) << run.output;
  EXPECT_FALSE(Shows(run.output, " Program Ok ")) << run.output;
}

// A PIC18F2580 program as XC8 links it by default, at the top of flash, is refused when the build
// makes its image; the same program linked with the bootloader's area reserved is written whole.
TEST_F(EndToEnd, TopOfFlashImageIsRefusedAtBuildTimeAndTheReservedOneIsWritten) {
  const pid_t tool = Spawn({KESTREL_IMAGE, "--key", "0x3C", "--output", dir + "/image_data.cpp",
                            MAKER_DATA_DIR "/top_of_flash_67.manifest"},
                           environment, dir + "/tool.out");
  EXPECT_EQ(WaitExit(tool, 20s), 1);
  EXPECT_NE(ReadFile(dir + "/tool.out")
                .find("xc8_top_of_flash_67.hex:3: program byte 0xDB at 0x7F80 lies in the "
                      "bootloader's area of chip 67"),
            std::string::npos)
      << ReadFile(dir + "/tool.out");
  EXPECT_FALSE(std::filesystem::exists(dir + "/image_data.cpp"));

  StartDevice({"--chip", "67", "--version", "5"});
  CliRun run = RunCli(RESERVED67_CLI);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Shows(run.output, " Program Ok ")) << run.output;
  ExpectWrittenProperly(StopDevice());
  const Target chip67{"xc8_reserved_67.hex",    "tail_67.hex", 1, 64, 0x7E40,
                      {0x40, 0xEF, 0x3F, 0xF0}, false,         8};
  EXPECT_EQ(MemoryDifference(Flash(), ExpectedFlash(MAKER_DATA_DIR, chip67)), "");
}

// Behind the model of a USB-serial adapter: the run's record carries the line's figures, and an
// adapter that holds the answers for 16 ms is named at the end with its cure, one at 1 ms is not.
struct LatencyCase {
  int latencyMs;
  bool hinted;  // whatever the machine's load
};

class AdapterLatency : public EndToEnd, public ::testing::WithParamInterface<LatencyCase> {};

// The number given to a field of a JSON line, or -1.
double RecordField(const std::string& json, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"" + name + "\":(-?[0-9.]+)"))) return -1;
  return std::stod(match[1]);
}

// The device refuses the 21st frame five times, which ends the run after twenty frames: answers
// enough to judge the line, in about a second.
TEST_P(AdapterLatency, TheRecordCarriesTheLinesFiguresAndALateAdapterIsNamedAtTheEnd) {
  const LatencyCase& c = GetParam();
  StartDevice({"--pace", "115200", "--adapter-latency", std::to_string(c.latencyMs), "--chip",
               "254", "--version", "5", "--print", "16", "--prep", "0x11", "--refuse", "21x5"});
  const std::string record = dir + "/record.jsonl";
  const CliRun run = Finish(
      Spawn({UPDATER_CLI, "--port", "COM1", "--record", record}, environment, dir + "/cli.out"));
  EXPECT_EQ(run.status, 1) << run.output;
  const std::string& output = run.output;
  const std::string line = ReadFile(record);

  EXPECT_GE(RecordField(line, "answers"), 20) << line;
  EXPECT_EQ(RecordField(line, "baud"), 115200) << line;
  EXPECT_GT(RecordField(line, "programBytesPerSecond"), 0) << line;
  EXPECT_GT(RecordField(line, "wireShare"), 0) << line;
  EXPECT_LT(RecordField(line, "wireShare"), c.hinted ? 0.8 : 1.1) << line;
  EXPECT_NE(line.find("\"adapterSerial\":\"\""), std::string::npos) << "a pseudo-terminal";
  const double median = RecordField(line, "medianAnswerMs");
  if (c.hinted) {
    EXPECT_GE(median, c.latencyMs - 1) << line;
  } else {
    EXPECT_LT(median, 15) << line;
  }

  // A busy machine delays the simulated device's answers by milliseconds of its own, so the hint
  // is held to the answer times the record shows: more than 4 ms over the K's own time on the
  // line. At 1 ms the median stays below that on a machine that is not overloaded.
  const double threshold = 4 + 11.0 / 115200 * 1000;
  const size_t hint = output.find("\nhint: ");
  if (std::abs(median - threshold) > 0.05) {
    EXPECT_EQ(hint != std::string::npos, median > threshold) << output << line;
  }
  if (c.hinted) {
    EXPECT_NE(hint, std::string::npos) << output;
  }
  if (hint != std::string::npos) {
    EXPECT_NE(output.find("latency timer to 1 ms", hint), std::string::npos) << output;
    EXPECT_EQ(output.find('\n', hint + 1), output.size() - 1) << "the hint ends the output";
  }
}

INSTANTIATE_TEST_SUITE_P(Timers, AdapterLatency,
                         ::testing::Values(LatencyCase{16, true}, LatencyCase{1, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.latencyMs) + "ms";
                         });

}  // namespace
