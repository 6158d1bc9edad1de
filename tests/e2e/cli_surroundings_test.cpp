// The Updater CLI against kestrel-device when things around the run go wrong: a reader of its
// output that goes away, and stop signals while it writes. The device's run is finished either
// way, no frame is cut in half, and the CLI's temporary folder is left empty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "expected_memory.h"
#include "processes.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

Args Paced(Args device) {
  device.insert(device.end(), {"--pace", "115200"});
  return device;
}

// The device drops a frame whose rest does not come within this time and counts it.
constexpr auto LongerThanFrameGap = 300ms;

class CliSurroundings : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-cli-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    for (const char* folder : {"ports", "settings", "config", "tmp"}) {
      fs::create_directories(dir + "/" + folder);
    }
    environment = {"KESTREL_PORTS=" + dir + "/ports", "KESTREL_SETTINGS_ROOT=" + dir + "/settings",
                   "XDG_CONFIG_HOME=" + dir + "/config", "TMPDIR=" + temporary(),
                   // Without a runtime folder anything the programs need for their run would go
                   // to the temporary folder too.
                   "XDG_RUNTIME_DIR="};
    // The CLI gets SIGPIPE's default action, as from a shell: it must ignore the signal itself.
    signal(SIGPIPE, SIG_DFL);
  }
  void TearDown() override {
    if (device > 0) {
      kill(device, SIGKILL);
      WaitExit(device, 5s);
    }
    fs::remove_all(dir);
  }

  std::string temporary() const { return dir + "/tmp"; }

  void StartDevice(const Args& args) {
    Args argv{KESTREL_DEVICE,      "--link",           "COM1",
              "--flash-out",       dir + "/flash.hex", "--eeprom-out",
              dir + "/eeprom.hex", "--summary",        dir + "/summary.json"};
    argv.insert(argv.end(), args.begin(), args.end());
    device = Spawn(argv, environment, dir + "/device.out");
    ASSERT_GT(device, 0);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::is_symlink(dir + "/ports/com1")) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ReadFile(dir + "/device.out");
      std::this_thread::sleep_for(10ms);
    }
  }

  // The CLI is given the device path, so it makes its private port folder in the temporary folder.
  pid_t StartCli(const std::string& outputPath) {
    return Spawn({UPDATER_CLI, "--port", fs::read_symlink(dir + "/ports/com1").string()},
                 environment, outputPath);
  }

  // Ends the device after it had the time to count a cut frame; it then writes its memories and
  // summary.
  std::string StopDevice() {
    std::this_thread::sleep_for(LongerThanFrameGap);
    kill(device, SIGTERM);
    EXPECT_EQ(WaitExit(device, 20s), 0) << ReadFile(dir + "/device.out");
    device = -1;
    return ReadFile(dir + "/summary.json");
  }

  std::string dir;
  std::vector<std::string> environment;
  pid_t device = -1;
};

// The first line from the pipe that the CLI writes into; the pipe is closed after it.
std::string ReadFirstLineAndClose(int reader) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd waiting{reader, POLLIN, 0};
    if (poll(&waiting, 1, 100) <= 0) continue;
    char chunk[256];
    ssize_t got = read(reader, chunk, sizeof chunk);
    if (got > 0) text.append(chunk, static_cast<size_t>(got));
  }
  close(reader);
  return text.substr(0, text.find('\n'));
}

bool Shows(const std::string& output, const std::string& text) {
  return output.find(": " + text + "\n") != std::string::npos;
}

// The device holds only whole frames: none was cut off and none came malformed.
void ExpectNoCutFrame(const std::string& summary) {
  EXPECT_NE(summary.find("\"droppedFrames\":0,"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"malformed\":0,"), std::string::npos) << summary;
}

TEST_F(CliSurroundings, AReaderThatGoesAwayLosesTheTextsButNotTheWrite) {
  // Paced, the run lasts seconds, so the CLI has many lines left to write when the pipe closes.
  StartDevice(Paced(Device72));
  const std::string fifo = dir + "/cli.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open before the CLI starts: its side of the pipe is opened while it is spawned, and that
  // waits for a reader. The CLI must not inherit this end, or the pipe would never lose its reader.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  pid_t cli = StartCli(fifo);
  ASSERT_GT(cli, 0);
  EXPECT_EQ(ReadFirstLineAndClose(reader).rfind("title: ", 0), 0u);
  EXPECT_EQ(WaitExit(cli, 60s), 0);
  const std::string summary = StopDevice();
  ExpectNoCutFrame(summary);
  EXPECT_EQ(MemoryDifference(ReadHexMemory(dir + "/flash.hex"), ExpectedFlash(DATA_DIR, Chip72)),
            "");
  EXPECT_EQ(MemoryDifference(ReadHexMemory(dir + "/eeprom.hex"), ExpectedEeprom(DATA_DIR, Chip72)),
            "");
  EXPECT_TRUE(fs::is_empty(temporary()));
}

struct StopCase {
  const char* name;
  std::vector<int> signals;  // sent one right after the other
  std::vector<int> statuses;
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name;
}

class CliStopSignals : public CliSurroundings, public ::testing::WithParamInterface<StopCase> {};

// The signals come while the paced device is being written. One stops the run as Ctrl-C does; a
// second one while it stops may end the program at once.
TEST_P(CliStopSignals, StopTheWriteBetweenFramesAndLeaveNothingBehind) {
  const StopCase& c = GetParam();
  StartDevice(Paced(Device254));
  const std::string outputPath = dir + "/cli.out";
  pid_t cli = StartCli(outputPath);
  ASSERT_GT(cli, 0);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (ReadFile(outputPath).find("Programming") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  // A few frames of the 135 go out first.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(fs::is_empty(temporary())) << "a device path is opened as it is, with no folder";
  for (int signal : c.signals) kill(cli, signal);
  const int status = WaitExit(cli, 60s);
  const std::string output = ReadFile(outputPath);
  EXPECT_TRUE(std::find(c.statuses.begin(), c.statuses.end(), status) != c.statuses.end())
      << "status " << status << "\n"
      << output;
  if (status == 1) {
    EXPECT_TRUE(Shows(output, " User Abort !! ")) << output;
  }
  EXPECT_FALSE(Shows(output, " Program Ok ")) << output;
  EXPECT_TRUE(fs::is_empty(temporary()));
  const std::string summary = StopDevice();
  ExpectNoCutFrame(summary);
  EXPECT_EQ(summary.find("\"fixFrames\":1"), std::string::npos) << "stopped before the end";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CliStopSignals,
    ::testing::Values(StopCase{"Term", {SIGTERM}, {1}}, StopCase{"ClosedTerminal", {SIGHUP}, {1}},
                      StopCase{"InterruptThenTerm", {SIGINT, SIGTERM}, {1, 128 + SIGTERM}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

}  // namespace
