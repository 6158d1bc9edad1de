// The updater against real PIC18 code: the simchip build's CLI writes the test program through the
// reference bootloader into a chip simulated instruction by instruction by gpsim, and the chip then
// starts it; the memories are checked against what kestrel-device receives in the same run.
#include "tests/simchip/simulated_chip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/expected_memory.h"
#include "tests/e2e/processes.h"

namespace {

using namespace std::chrono_literals;

// The reference bootloader's identification and its area; the test program's line.
const std::vector<std::string> DeviceIdentity{"--chip",  "72",        "--version", "9",
                                              "--print", "5",         "--prep",    "0x84",
                                              "--key",   SIMCHIP_KEY, "--release", "KST 18"};
constexpr size_t BootloaderStart = 0xFE80;
constexpr char ProgramLine[] = "Kestrel test program, EEPROM: 4B 53 54 2A\r\n";
constexpr uint8_t WakeByte = 0xC2;

struct CliRun {
  int status;
  std::string output;
};

// Every byte kestrel-device received is in the chip, and every other byte is as it was before.
std::string ChipDifference(const Memory& before, const Memory& after, const Memory& received) {
  if (after.size() != before.size()) return "the chip's memory changed its size";
  for (size_t i = 0; i < after.size(); ++i) {
    bool written = i < received.size() && received[i] >= 0;
    int16_t expected = written ? received[i] : before[i];
    if (after[i] != expected) {
      char text[120];
      std::snprintf(text, sizeof text, "address 0x%05zX holds 0x%02X, expected 0x%02X (%s)", i,
                    after[i], expected, written ? "as kestrel-device received" : "as before");
      return text;
    }
  }
  return "";
}

// A raw end of the chip's line, for what the test itself sends and reads.
class Line {
 public:
  explicit Line(const std::string& port) : fd_(open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    termios settings;
    if (fd_ >= 0 && tcgetattr(fd_, &settings) == 0) {
      cfmakeraw(&settings);
      tcsetattr(fd_, TCSANOW, &settings);
    }
  }
  ~Line() {
    if (fd_ >= 0) close(fd_);
  }
  bool Good() const { return fd_ >= 0; }
  void Send(uint8_t byte) { (void)!write(fd_, &byte, 1); }
  // What came within the time, ending early once it ends with `end`.
  std::string Read(std::chrono::milliseconds time, const std::string& end) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < deadline) {
      char chunk[256];
      ssize_t count = read(fd_, chunk, sizeof chunk);
      if (count > 0) got.append(chunk, static_cast<size_t>(count));
      if (!end.empty() && got.size() >= end.size() && got.ends_with(end)) break;
      std::this_thread::sleep_for(5ms);
    }
    return got;
  }

 private:
  int fd_;
};

class SimulatedChip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(KESTREL_GPSIM, X_OK) != 0)
      GTEST_SKIP() << KESTREL_GPSIM << " is gone: install gpsim";
    char pattern[] = "/tmp/kestrel-simchip-XXXXXX";
    dir = mkdtemp(pattern);
    for (const char* sub : {"/ports", "/settings"}) std::filesystem::create_directories(dir + sub);
    environment = {"KESTREL_PORTS=" + dir + "/ports", "KESTREL_SETTINGS_ROOT=" + dir + "/settings",
                   "XDG_RUNTIME_DIR=" + dir, "XDG_CONFIG_HOME=" + dir + "/config"};
    std::string error;
    ASSERT_TRUE(chip.Start({KESTREL_GPSIM, KESTREL_GPSIM_MODULE, BOOTLOADER_COD, SIMULATED_CHIP},
                           dir, error))
        << error;
    ASSERT_TRUE(chip.ReadMemories(flashBefore, eepromBefore)) << chip.Log();
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  pid_t StartCli() {
    return Spawn({SIMCHIP_CLI, "--port", chip.Port()}, environment, dir + "/cli.out");
  }
  CliRun Finish(pid_t cli, std::chrono::seconds timeout = 60s) {
    int status = WaitExit(cli, timeout);
    return {status, ReadFile(dir + "/cli.out")};
  }
  CliRun RunCli() { return Finish(StartCli()); }

  // What kestrel-device, as the same chip, receives from the same build.
  void ReceivedByDevice(Memory& flash, Memory& eeprom) {
    std::vector<std::string> argv{KESTREL_DEVICE,
                                  "--link",
                                  "COM1",
                                  "--flash-out",
                                  dir + "/device.flash.hex",
                                  "--eeprom-out",
                                  dir + "/device.eeprom.hex"};
    argv.insert(argv.end(), DeviceIdentity.begin(), DeviceIdentity.end());
    std::filesystem::remove(dir + "/ports/com1");
    pid_t device = Spawn(argv, environment, dir + "/device.out");
    for (int i = 0; i < 1000 && !std::filesystem::exists(dir + "/ports/com1"); ++i)
      std::this_thread::sleep_for(10ms);
    CliRun run =
        Finish(Spawn({SIMCHIP_CLI, "--port", "COM1"}, environment, dir + "/device-cli.out"));
    ASSERT_EQ(run.status, 0) << run.output;
    // Written, the device ends by itself and writes what it received.
    ASSERT_EQ(WaitExit(device, 20s), 0) << ReadFile(dir + "/device.out");
    flash = ReadHexMemory(dir + "/device.flash.hex");
    eeprom = ReadHexMemory(dir + "/device.eeprom.hex");
    ASSERT_FALSE(flash.empty());
    ASSERT_LE(flash.size(), BootloaderStart);
  }

  void ExpectSameAsDevice() {
    Memory flash, eeprom, deviceFlash, deviceEeprom;
    ASSERT_TRUE(chip.ReadMemories(flash, eeprom)) << chip.Log();
    ReceivedByDevice(deviceFlash, deviceEeprom);
    EXPECT_EQ(ChipDifference(flashBefore, flash, deviceFlash), "") << "flash";
    EXPECT_EQ(ChipDifference(eepromBefore, eeprom, deviceEeprom), "") << "EEPROM";
  }

  void ExpectProgramOk(const CliRun& run) {
    EXPECT_EQ(run.status, 0) << run.output << chip.Log();
    EXPECT_NE(run.output.find(" Program Ok "), std::string::npos) << run.output;
  }

  std::string dir;
  std::vector<std::string> environment;
  GpsimChip chip;
  Memory flashBefore, eepromBefore;
};

TEST_F(SimulatedChip, WritesTheProgramAsKestrelDeviceReceivesItAndTheChipStartsIt) {
  CliRun run = RunCli();
  ExpectProgramOk(run);
  EXPECT_NE(run.output.find("Found 18F26k80"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("release: KST 18"), std::string::npos) << run.output;
  ExpectSameAsDevice();

  Line line(chip.Port());
  ASSERT_TRUE(line.Good());
  // From address 0 the jump leads into the bootloader, which answers a wake-up byte after reset...
  chip.Reset();
  std::string answer;
  for (int i = 0; i < 20 && answer.empty(); ++i) {
    line.Send(WakeByte);
    answer = line.Read(50ms, "");
  }
  EXPECT_EQ(answer.substr(0, 3), std::string("V\x09\x48")) << "the bootloader's identification";
  // ...and without one it starts the program through the tail block.
  chip.Reset();
  EXPECT_EQ(line.Read(3s, ProgramLine), ProgramLine);
}

TEST_F(SimulatedChip, RefusesAFrameDamagedOnTheWayInAndTakesItWhenSentAgain) {
  // Inside the second program frame, after a wake-up byte or two, 0xCC and the first frame.
  chip.Damage(100);
  CliRun run = RunCli();
  ExpectProgramOk(run);
  EXPECT_NE(run.output.find("Resend 0"), std::string::npos) << run.output;
  ExpectSameAsDevice();
}

TEST_F(SimulatedChip, TakesASecondUpdateOnlyAfterAResetIntoItsBootloader) {
  ExpectProgramOk(RunCli());
  Line line(chip.Port());
  chip.Reset();
  ASSERT_EQ(line.Read(3s, ProgramLine), ProgramLine);
  // The program does not listen for wake-up bytes.
  CliRun ignored = RunCli();
  EXPECT_NE(ignored.status, 0);
  EXPECT_NE(ignored.output.find("Device not Found"), std::string::npos) << ignored.output;
  // A reset while the updater searches brings the bootloader, which answers it.
  pid_t cli = StartCli();
  std::this_thread::sleep_for(300ms);
  chip.Reset();
  ExpectProgramOk(Finish(cli));
}

}  // namespace
