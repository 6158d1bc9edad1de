// The CLI against kestrel-device behind the model of a USB-serial adapter: the run's record
// carries the line's figures, and an adapter that holds the answers for 16 ms is named at the
// end with its cure, while one at 1 ms is not.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "processes.h"

namespace {

using namespace std::chrono_literals;

struct LatencyCase {
  int latencyMs;
  bool hinted;  // whatever the machine's load
};

class AdapterLatency : public ::testing::TestWithParam<LatencyCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-adapter-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/ports");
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

  std::string dir;
  std::vector<std::string> environment;
  pid_t device = -1;
};

// The number given to a field of a JSON line, or -1.
double Field(const std::string& json, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"" + name + "\":(-?[0-9.]+)"))) return -1;
  return std::stod(match[1]);
}

// The device refuses the 21st frame five times, which ends the run after twenty frames: answers
// enough to judge the line, in about a second.
TEST_P(AdapterLatency, TheRecordCarriesTheLinesFiguresAndALateAdapterIsNamedAtTheEnd) {
  const LatencyCase& c = GetParam();
  device = Spawn({KESTREL_DEVICE, "--link", "COM1", "--pace", "115200", "--adapter-latency",
                  std::to_string(c.latencyMs), "--chip", "254", "--version", "5", "--print", "16",
                  "--prep", "0x11", "--refuse", "21x5"},
                 environment, dir + "/device.out");
  ASSERT_GT(device, 0);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(dir + "/ports/com1")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ReadFile(dir + "/device.out");
    std::this_thread::sleep_for(10ms);
  }
  const std::string record = dir + "/record.jsonl";
  const pid_t cli =
      Spawn({UPDATER_CLI, "--port", "COM1", "--record", record}, environment, dir + "/cli.out");
  EXPECT_EQ(WaitExit(cli, 30s), 1);
  const std::string output = ReadFile(dir + "/cli.out");
  const std::string line = ReadFile(record);

  EXPECT_GE(Field(line, "answers"), 20) << line;
  EXPECT_EQ(Field(line, "baud"), 115200) << line;
  EXPECT_GT(Field(line, "programBytesPerSecond"), 0) << line;
  EXPECT_GT(Field(line, "wireShare"), 0) << line;
  EXPECT_LT(Field(line, "wireShare"), c.hinted ? 0.8 : 1.1) << line;
  EXPECT_NE(line.find("\"adapterSerial\":\"\""), std::string::npos) << "a pseudo-terminal";
  const double median = Field(line, "medianAnswerMs");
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
