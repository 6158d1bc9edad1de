// The Windows CLI of each example build under Wine against kestrel-device, beside the Linux CLI
// of the same build against a device started the same way: both give the same texts and the same
// exit status, and after a success the device holds the expected image. Ctrl-C stops a run over
// several ports as it does on Linux.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/expected_memory.h"
#include "tests/e2e/processes.h"
#include "tests/wine/test_device.h"
#include "tests/wine/wine_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

struct BuildPrograms {
  const char* name;
  const char* title;
  const char* linuxCli;
  const char* settingsKey;
};

const BuildPrograms Updater{"updater", "Updater", UPDATER_CLI, "HKLM\\Software\\Palvex\\Kestrel"};
const BuildPrograms Upgrade{"upgrade", "Upgrade", UPGRADE_CLI, "HKLM\\Software\\Dravik\\Upgrade"};
const BuildPrograms Loader{"loader", "Loader", LOADER_CLI, "HKLM\\Software\\Velloro\\Loader"};
const std::vector<BuildPrograms> Builds{Updater, Upgrade, Loader};

std::string WindowsCliOf(const BuildPrograms& build) {
  return WindowsProgram(std::string("kestrel-") + build.name + "-cli.exe");
}

// A memory the device must hold after the run: its file (flash-2.hex for the second device of a
// line) and the image it must equal.
struct MemoryCheck {
  const char* file;
  const Target* target;
  bool eeprom;
};

struct CliCase {
  std::string name;
  BuildPrograms build;
  Args device;  // empty: a port with nothing behind it
  int status;
  std::vector<MemoryCheck> memories;
};

void PrintTo(const CliCase& c, std::ostream* out) {
  *out << c.name;
}

Args With(Args base, const Args& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

std::string DeviceKeys(const Args& args) {
  std::string keys;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    keys += (keys.empty() ? "" : ",") + args[i].substr(2) + "=" + args[i + 1];
  }
  return keys;
}

std::vector<CliCase> Cases() {
  const Args line{"--device", DeviceKeys(Device254), "--device", DeviceKeys(Device72)};
  std::vector<CliCase> cases{
      {"UpdaterChip254", Updater, Device254, 0, {{"flash.hex", &Chip254, false}}},
      {"UpdaterChip72",
       Updater,
       Device72,
       0,
       {{"flash.hex", &Chip72, false}, {"eeprom.hex", &Chip72, true}}},
      {"LoaderChip254", Loader, Device254, 0, {{"flash.hex", &Chip254, false}}},
      {"LoaderChip72",
       Loader,
       Device72,
       0,
       {{"flash.hex", &Chip72, false}, {"eeprom.hex", &Chip72, true}}},
      // The Upgrade window writes its two images into a line of two devices in one run.
      {"UpgradeChip254ThenChip72",
       Upgrade,
       line,
       0,
       {{"flash-1.hex", &Chip254, false},
        {"flash-2.hex", &Chip72, false},
        {"eeprom-2.hex", &Chip72, true}}},
  };
  for (const BuildPrograms& build : Builds) {
    const std::string prefix = build.title;
    cases.push_back(
        {prefix + "RefusedFiveTimes", build, With(Device254, {"--refuse", "4x5"}), 1, {}});
    cases.push_back({prefix + "SilentFrame", build, With(Device254, {"--silent", "3"}), 1, {}});
    cases.push_back({prefix + "SilentPort", build, {}, 1, {}});
    cases.push_back({prefix + "Vanishes", build, With(Device254, {"--vanish-after", "5"}), 1, {}});
  }
  return cases;
}

CliCase CaseNamed(const std::string& name) {
  for (const CliCase& c : Cases()) {
    if (c.name == name) return c;
  }
  return {};
}

struct SideRun {
  ProgramRun run;
  std::string folder;
};

class WindowsCli : public ::testing::TestWithParam<CliCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-wine-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }

  SideRun RunLinux(const CliCase& c) {
    const std::string folder = dir + "/linux";
    TestDevice device(folder, c.device);
    EXPECT_EQ(device.error(), "");
    const pid_t cli =
        Spawn({c.build.linuxCli, "--port", "COM1"}, device.LinuxEnvironment(), folder + "/cli.out");
    const int status = WaitExit(cli, 90s);
    device.Stop();
    return {{status, ReadOutput(folder + "/cli.out")}, folder};
  }

  SideRun RunWindows(const CliCase& c) {
    const std::string folder = dir + "/windows";
    const std::string program = WindowsCliOf(c.build);
    EXPECT_NE(program, "") << "no kestrel-" << c.build.name << "-cli.exe in " WINDOWS_PROGRAMS;
    WineSession wine(dir + "/wine");
    EXPECT_EQ(wine.error(), "");
    TestDevice device(folder, c.device);
    EXPECT_EQ(device.error(), "");
    EXPECT_TRUE(wine.MapPorts({{1, device.path()}}));
    ProgramRun run = wine.Run(program, {"--port", "COM1"}, folder + "/cli.out");
    device.Stop();
    return {run, folder};
  }

  std::string dir;
};

TEST_P(WindowsCli, GivesTheTextsAndExitStatusOfTheLinuxCli) {
  const CliCase& c = GetParam();
  const SideRun linux = RunLinux(c);
  const SideRun windows = RunWindows(c);
  EXPECT_EQ(linux.run.status, c.status) << linux.run.output;
  EXPECT_EQ(windows.run.status, linux.run.status) << windows.run.output;
  EXPECT_EQ(windows.run.output, linux.run.output);
  for (const MemoryCheck& memory : c.memories) {
    const Memory expected = memory.eeprom ? ExpectedEeprom(DATA_DIR, *memory.target)
                                          : ExpectedFlash(DATA_DIR, *memory.target);
    EXPECT_EQ(MemoryDifference(ReadHexMemory(windows.folder + "/" + memory.file), expected), "")
        << memory.file;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, WindowsCli, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CliCase>& info) {
                           return info.param.name;
                         });

class StoredPort : public ::testing::TestWithParam<CliCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-wine-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string dir;
};

// Without --port the CLI takes the port that its build's window stored: "com" in the build's own
// registry key (2, COM3: the device), while the other builds' keys name COM1, a silent port.
TEST_P(StoredPort, ComesFromTheRegistryKeyOfItsBuild) {
  const CliCase& c = GetParam();
  const std::string program = WindowsCliOf(c.build);
  ASSERT_NE(program, "") << "no kestrel-" << c.build.name << "-cli.exe in " WINDOWS_PROGRAMS;
  WineSession wine(dir + "/wine");
  ASSERT_EQ(wine.error(), "");
  TestDevice silent(dir + "/silent", {});
  TestDevice device(dir + "/device", c.device);
  ASSERT_EQ(device.error(), "");
  ASSERT_TRUE(wine.MapPorts({{1, silent.path()}, {3, device.path()}}));
  for (const BuildPrograms& build : Builds) {
    const bool own = std::string(build.settingsKey) == c.build.settingsKey;
    const ProgramRun stored = wine.Tool({"reg", "add", build.settingsKey, "/v", "com", "/t",
                                         "REG_SZ", "/d", own ? "2" : "0", "/f"});
    ASSERT_EQ(stored.status, 0) << stored.output;
  }
  const ProgramRun run = wine.Run(program, {}, dir + "/cli.out");
  // Only COM3 has a device behind it: a run that succeeds used it.
  EXPECT_EQ(run.status, 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Builds, StoredPort,
                         ::testing::Values(CaseNamed("UpdaterChip254"),
                                           CaseNamed("UpgradeChip254ThenChip72"),
                                           CaseNamed("LoaderChip254")),
                         [](const ::testing::TestParamInfo<CliCase>& info) {
                           return std::string(info.param.build.title);
                         });

// The per-port runs of the Windows CLI that a prefix runs: Wine processes of that prefix with a
// report channel on their command line.
std::vector<pid_t> PortRunsOf(const std::string& prefix) {
  std::vector<pid_t> runs;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string environment = ReadFile(entry.path().string() + "/environ");
    if (environment.find(std::string("WINEPREFIX=") + prefix + '\0') == std::string::npos) continue;
    if (ReadFile(entry.path().string() + "/cmdline").find("--report-channel") !=
        std::string::npos) {
      runs.push_back(std::stoi(name));
    }
  }
  return runs;
}

// Running, not a zombie that nobody has reaped yet.
bool Running(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t nameEnd = stat.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] != 'Z';
}

// Ctrl-C at the console of the Windows CLI with two ports: each port's run stops between two
// frames, as on Linux, and no run is left behind.
TEST(WindowsCliPorts, CtrlCStopsEveryPortsRunAndLeavesNoneRunning) {
  char pattern[] = "/tmp/kestrel-wine-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string program = WindowsCliOf(Updater);
  ASSERT_NE(program, "") << "no kestrel-updater-cli.exe in " WINDOWS_PROGRAMS;
  {
    WineSession wine(dir + "/wine");
    ASSERT_EQ(wine.error(), "");
    // Paced devices take long enough for the stop to come while both ports write.
    const Args paced = With(Device254, {"--pace", "115200"});
    TestDevice first(dir + "/first", paced);
    TestDevice second(dir + "/second", paced);
    ASSERT_EQ(first.error(), "");
    ASSERT_EQ(second.error(), "");
    ASSERT_TRUE(wine.MapPorts({{1, first.path()}, {2, second.path()}}));
    const std::string output = dir + "/cli.out";
    const pid_t cli = wine.Start(program, {"--port", "COM1", "--port", "COM2"}, output);
    ASSERT_GT(cli, 0);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (const std::string port : {"COM1", "COM2"}) {
      while (ReadOutput(output).find(port + ": message: Program 00") == std::string::npos &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
      }
    }
    const std::vector<pid_t> runs = PortRunsOf(wine.prefix());
    EXPECT_EQ(runs.size(), 2u);
    // Wine hands SIGINT to the program as its console's Ctrl-C.
    kill(cli, SIGINT);
    EXPECT_EQ(WaitExit(cli, 60s), 1) << ReadOutput(output);
    const std::string text = ReadOutput(output);
    for (const std::string port : {"COM1", "COM2"}) {
      EXPECT_NE(text.find(port + ": status:  User Abort !! \n"), std::string::npos) << text;
      const size_t row = text.find('\n' + port + "  ");
      ASSERT_NE(row, std::string::npos) << text;
      EXPECT_NE(text.substr(row, text.find('\n', row + 1) - row).find("  User Abort !!  "),
                std::string::npos)
          << text;
    }
    const auto gone = std::chrono::steady_clock::now() + 10s;
    for (pid_t run : runs) {
      while (Running(run) && std::chrono::steady_clock::now() < gone) {
        std::this_thread::sleep_for(20ms);
      }
      EXPECT_FALSE(Running(run)) << "the run " << run << " is left";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
