// The CLIs on a production line: several ports updated at once by one command, each port's lines
// prefixed with its name and a table at the end, a JSON record per device found, a stop that
// reaches every port, a port whose process dies, the list of ports, and the live progress line
// on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "processes.h"
#include "program_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The table row of a port: its cells split at the runs of two or more blanks, up to the resends
// (the seconds and the line's figures depend on the machine's speed).
constexpr size_t TableCellsKept = 5;

std::vector<std::string> TableRow(const std::string& output, const std::string& port) {
  for (const std::string& line : Lines(output)) {
    if (line.rfind(port + "  ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::regex gap(" {2,}");
    for (std::sregex_token_iterator i(line.begin(), line.end(), gap, -1), end; i != end; ++i) {
      cells.push_back(*i);
    }
    if (cells.size() > TableCellsKept) cells.resize(TableCellsKept);
    return cells;
  }
  return {};
}

// Each JSON line of the record as a JSON reader takes it, one "port outcome chip programBytes
// eepromBytes release" line per record.
std::string ParsedRecords(const std::string& path) {
  const std::string script =
      "import json,sys\n"
      "for line in open(sys.argv[1], encoding='utf-8'):\n"
      "    r = json.loads(line)\n"
      "    assert set(r) >= {'time','host','port','device','build','buildDate','chipCode','chip',"
      "'printIndex','board','preparationCode','bootloaderVersion','release','imageColumn',"
      "'programBytes','eepromBytes','resends','seconds','outcome','outcomeText'}, r\n"
      "    assert r['time'].endswith('Z') and r['host'] and r['buildDate']\n"
      "    print(r['port'], r['outcome'], r['chip'], r['programBytes'], r['eepromBytes'],"
      " ascii(r['release']))\n";
  const std::string command = "python3 -c \"$KESTREL_SCRIPT\" '" + path + "' 2>&1";
  setenv("KESTREL_SCRIPT", script.c_str(), 1);
  std::string output;
  if (FILE* reader = popen(command.c_str(), "r")) {
    char chunk[512];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, reader)) > 0;) output.append(chunk, got);
    const int status = pclose(reader);
    if (status != 0) output += "python3 failed: " + std::to_string(status);
  }
  unsetenv("KESTREL_SCRIPT");
  return output;
}

// The process ids of a process's children, from the kernel's list.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                     "/children");
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

// Paced devices take long enough for the stop to come while every port writes.
const Args PacedChip254{"--chip", "254",    "--version", "9",      "--print",
                        "16",     "--prep", "0x11",      "--pace", "115200"};

class ProductionLine : public ProgramFolderTest {
 protected:
  ProductionLine() : ProgramFolderTest("kestrel-line-e2e") {}

  // A device linked as COMn; its files are named after n.
  void StartDevice(int n, const Args& args) {
    const std::string name = "com" + std::to_string(n);
    Args argv{KESTREL_DEVICE, "--link", "COM" + std::to_string(n), "--summary",
              dir + "/" + name + ".json"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = Spawn(argv, environment, dir + "/" + name + ".out");
    ASSERT_GT(pid, 0);
    devices[n] = pid;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::is_symlink(dir + "/ports/" + name)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ReadFile(dir + "/" + name + ".out");
      std::this_thread::sleep_for(10ms);
    }
  }

  std::string DevicePath(int n) {
    return fs::read_symlink(dir + "/ports/com" + std::to_string(n)).string();
  }

  // Ends a device, which then writes its summary.
  std::string StopDevice(int n) {
    kill(devices[n], SIGTERM);
    EXPECT_EQ(WaitExit(devices[n], 20s), 0);
    devices.erase(n);
    return ReadFile(dir + "/com" + std::to_string(n) + ".json");
  }

  pid_t StartCli(const Args& args, const char* program = UPDATER_CLI) {
    Args argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(argv, environment, dir + "/cli.out");
  }

  // Waits until the CLI runs a child per port and returns them.
  std::vector<pid_t> ChildrenWhenRunning(pid_t cli, size_t count) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<pid_t> children;
    while ((children = ChildrenOf(cli)).size() < count &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    return children;
  }

  // Waits until every port's output shows its write under way.
  void WaitForWriting(const std::vector<std::string>& ports) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    for (const std::string& port : ports) {
      while (ReadFile(dir + "/cli.out").find(port + ": message: Program 00") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ReadFile(dir + "/cli.out");
        std::this_thread::sleep_for(10ms);
      }
    }
  }

  // Two paced devices written at once by one CLI, their ports named by device path or as COM1 and
  // COM2; returns when both ports write, with the CLI and its children in order of the ports.
  void StartTwoWritingPorts(bool byDevicePath) {
    StartDevice(1, PacedChip254);
    StartDevice(2, PacedChip254);
    linePorts = byDevicePath ? Args{DevicePath(1), DevicePath(2)} : Args{"COM1", "COM2"};
    lineCli = StartCli({"--port", linePorts[0], "--port", linePorts[1]});
    lineChildren = ChildrenWhenRunning(lineCli, 2);
    ASSERT_EQ(lineChildren.size(), 2u);
    WaitForWriting(linePorts);
  }

  // Set by StartTwoWritingPorts.
  Args linePorts;
  pid_t lineCli = -1;
  std::vector<pid_t> lineChildren;
};

// Every line before the table belongs to one port and is whole: its port, then a place and text.
void ExpectWholePortLines(const std::string& output, const std::vector<std::string>& ports) {
  const std::regex line("(COM[0-9]+|/[^:]+): [a-z ]+: .*|(COM[0-9]+|/[^:]+): progress [0-9]+%");
  for (const std::string& text : Lines(output)) {
    if (text.rfind("port  ", 0) == 0) break;
    EXPECT_TRUE(std::regex_match(text, line)) << text;
  }
  for (const std::string& port : ports) {
    EXPECT_NE(output.find(port + ": title: "), std::string::npos) << port;
  }
}

TEST_F(ProductionLine, ThreePortsOneFailingGiveTheirTableExit1AndThreeRecords) {
  StartDevice(1, {"--chip", "72", "--version", "9", "--print", "5", "--prep", "0x84", "--release",
                  "Rel \"7\"\t\xE9"});
  // The fifth frame is never answered: four frames of 256 bytes were taken before.
  StartDevice(
      2, {"--chip", "254", "--version", "9", "--print", "16", "--prep", "0x11", "--silent", "5"});
  StartDevice(
      3, {"--chip", "254", "--version", "9", "--print", "16", "--prep", "0x11", "--refuse", "3"});
  const std::string record = dir + "/run.jsonl";
  const pid_t cli =
      StartCli({"--port", "COM1", "--port", "COM2", "--port", "COM3", "--record", record});
  EXPECT_EQ(WaitExit(cli, 60s), 1);
  const std::string output = ReadFile(dir + "/cli.out");
  ExpectWholePortLines(output, {"COM1", "COM2", "COM3"});
  EXPECT_NE(output.find("COM1: status:  Program Ok \n"), std::string::npos) << output;
  EXPECT_NE(output.find("COM2: status:  not Response \n"), std::string::npos) << output;
  EXPECT_NE(output.find("COM3: message: Resend 0\n"), std::string::npos) << output;

  EXPECT_NE(output.find("\nport  "), std::string::npos) << output;
  using Row = std::vector<std::string>;
  EXPECT_EQ(TableRow(output, "COM1"),
            (Row{"COM1", "18F26k80, CAN-NODE, bootloader 9", "Program Ok", "11393", "0"}))
      << output;
  EXPECT_EQ(TableRow(output, "COM2"),
            (Row{"COM2", "24HJ64, MOTOR-2, bootloader 9", "not Response", "1024", "0"}))
      << output;
  EXPECT_EQ(TableRow(output, "COM3"),
            (Row{"COM3", "24HJ64, MOTOR-2, bootloader 9", "Program Ok", "34500", "1"}))
      << output;

  std::vector<std::string> parsed = Lines(ParsedRecords(record));
  std::sort(parsed.begin(), parsed.end());
  EXPECT_EQ(parsed,
            (std::vector<std::string>{"COM1 0 18F26k80 10369 1024 'Rel \"7\"\\t\\xe9'",
                                      "COM2 -1 24HJ64 1024 0 ''", "COM3 0 24HJ64 34500 0 ''"}))
      << ReadFile(record);
}

// A record that cannot be written (a full disk) leaves the written devices written: their
// outcomes are shown and kept in the table, and the exit status says that the record is short.
TEST_F(ProductionLine, ARecordThatCannotBeWrittenExits3WithTheOutcomesKept) {
  for (int n : {1, 2}) {
    StartDevice(n, {"--chip", "254", "--version", "9", "--print", "16", "--prep", "0x11"});
  }
  const pid_t cli = StartCli({"--port", "COM1", "--port", "COM2", "--record", "/dev/full"});
  EXPECT_EQ(WaitExit(cli, 60s), 3);
  const std::string output = ReadFile(dir + "/cli.out");
  using Row = std::vector<std::string>;
  for (const char* port : {"COM1", "COM2"}) {
    EXPECT_NE(output.find(std::string(port) + ": status:  Program Ok \n"), std::string::npos)
        << output;
    EXPECT_EQ(TableRow(output, port),
              (Row{port, "24HJ64, MOTOR-2, bootloader 9", "Program Ok", "34500", "0"}))
        << output;
  }
  EXPECT_NE(output.find("the record of a device could not be written to /dev/full"),
            std::string::npos)
      << output;
}

class ProductionLineStop : public ProductionLine, public ::testing::WithParamInterface<int> {};

// The stop reaches every port's run, which ends between two frames; no process and no private
// port folder of a device path is left.
TEST_P(ProductionLineStop, EveryPortStopsBetweenFramesAndNothingIsLeft) {
  ASSERT_NO_FATAL_FAILURE(StartTwoWritingPorts(true));
  kill(lineCli, GetParam());
  EXPECT_EQ(WaitExit(lineCli, 30s), 1);
  const std::string output = ReadFile(dir + "/cli.out");
  for (const std::string& port : linePorts) {
    EXPECT_NE(output.find(port + ": status:  User Abort !! \n"), std::string::npos) << output;
    EXPECT_EQ(TableRow(output, port).at(2), "User Abort !!") << output;
  }
  for (pid_t child : lineChildren) EXPECT_NE(kill(child, 0), 0) << "child " << child << " is left";
  EXPECT_TRUE(fs::is_empty(dir + "/tmp"));
  std::this_thread::sleep_for(300ms);  // longer than the device waits for a frame's rest
  for (int n : {1, 2}) {
    const std::string summary = StopDevice(n);
    EXPECT_NE(summary.find("\"droppedFrames\":0,"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"malformed\":0,"), std::string::npos) << summary;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, ProductionLineStop, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// The operator insists: a second signal ends the program at once, and its ports' runs with it.
TEST_F(ProductionLine, ASecondSignalEndsEveryPortAtOnceAndNothingIsLeft) {
  ASSERT_NO_FATAL_FAILURE(StartTwoWritingPorts(true));
  // Two different signals: a second SIGINT could merge with the first while it is pending. The
  // one taken second ends the program. Both are sent while the program is held, so that both
  // reach it before the first stop has ended its ports: a test preempted between two sends
  // would otherwise let the run end after the first, with the exit status of a stopped run.
  kill(lineCli, SIGSTOP);
  kill(lineCli, SIGINT);
  kill(lineCli, SIGTERM);
  kill(lineCli, SIGCONT);
  const int status = WaitExit(lineCli, 10s);
  EXPECT_TRUE(status == 128 + SIGINT || status == 128 + SIGTERM) << status;
  auto deadline = std::chrono::steady_clock::now() + 5s;
  for (pid_t child : lineChildren) {
    while (kill(child, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(kill(child, 0), 0) << "child " << child << " is left";
  }
  EXPECT_TRUE(fs::is_empty(dir + "/tmp"));
}

TEST_F(ProductionLine, APortWhoseProcessIsKilledFailsWithTheSignalAndTheOthersGoOn) {
  ASSERT_NO_FATAL_FAILURE(StartTwoWritingPorts(false));
  // The children start in the order of the ports.
  kill(lineChildren[0], SIGKILL);
  EXPECT_EQ(WaitExit(lineCli, 60s), 1);
  const std::string output = ReadFile(dir + "/cli.out");
  using Row = std::vector<std::string>;
  EXPECT_EQ(TableRow(output, "COM1"), (Row{"COM1", "-", "ended by signal 9 (Killed)", "0", "0"}))
      << output;
  EXPECT_EQ(TableRow(output, "COM2"),
            (Row{"COM2", "24HJ64, MOTOR-2, bootloader 9", "Program Ok", "34500", "0"}))
      << output;
}

// The Upgrade build writes one device after another on one port: a record for each.
TEST_F(ProductionLine, TheUpgradeBuildRecordsEveryDeviceOfItsRun) {
  StartDevice(1, {"--device", "chip=254,version=9,print=16,prep=0x11", "--device",
                  "chip=72,version=5,print=5,prep=0x84"});
  const std::string record = dir + "/upgrade.jsonl";
  const pid_t cli = StartCli({"--port", "COM1", "--record", record}, UPGRADE_CLI);
  EXPECT_EQ(WaitExit(cli, 60s), 0) << ReadFile(dir + "/cli.out");
  EXPECT_EQ(ParsedRecords(record), "COM1 0 24HJ64 34500 0 ''\nCOM1 0 18F26k80 10369 1024 ''\n")
      << ReadFile(record);
}

TEST_F(ProductionLine, ListPortsNamesEachPortWithItsDevice) {
  StartDevice(4, {"--chip", "72"});
  const pid_t cli = StartCli({"--list-ports"});
  EXPECT_EQ(WaitExit(cli, 10s), 0);
  const std::string output = ReadFile(dir + "/cli.out");
  EXPECT_NE(output.find("COM4\t" + dir + "/ports/com4\tPort link to " + DevicePath(4) +
                        " (COM4)\t-\t-\t-\t-\n"),
            std::string::npos)
      << output;
}

// On a terminal the texts come as today, each on a line of its own that starts where the live
// line was cleared; the live line shows percentage, bar, bytes and the frame on the line.
TEST_F(ProductionLine, OnATerminalTheLiveLineIsRedrawnBetweenWholeTextLines) {
  StartDevice(1, {"--chip", "72", "--version", "9", "--print", "5", "--prep", "0x84"});
  int master = -1, slave = -1;
  winsize size{24, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t cli = fork();
  ASSERT_GE(cli, 0);
  if (cli == 0) {
    setsid();
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    for (const std::string& variable : environment) putenv(strdup(variable.c_str()));
    execl(UPDATER_CLI, UPDATER_CLI, "--port", "COM1", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  std::string output;
  for (;;) {
    pollfd waiting{master, POLLIN, 0};
    if (poll(&waiting, 1, 30000) <= 0) break;
    char chunk[4096];
    const ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) break;  // the CLI closed the terminal's last descriptor
    output.append(chunk, static_cast<size_t>(got));
  }
  close(master);
  EXPECT_EQ(WaitExit(cli, 10s), 0) << output.substr(0, 2000);

  const std::string clear = "\r\033[K";
  EXPECT_NE(output.find(clear + "[####"), std::string::npos) << output.substr(0, 2000);
  EXPECT_TRUE(std::regex_search(output, std::regex("\\] [0-9]+%  [0-9]+/11393 bytes  frame 0x")))
      << output.substr(0, 2000);
  EXPECT_NE(output.find("/11393 bytes  EEPROM 0x"), std::string::npos) << output.substr(0, 2000);
  EXPECT_NE(output.find("11393/11393 bytes"), std::string::npos) << output.substr(0, 2000);
  EXPECT_EQ(output.find("progress "), std::string::npos) << "no progress lines on a terminal";
  int texts = 0;
  for (std::string line : Lines(output)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the terminal's own newline
    const size_t cleared = line.rfind(clear);
    const std::string text =
        cleared == std::string::npos ? line : line.substr(cleared + clear.size());
    if (text.empty()) continue;
    ++texts;
    EXPECT_TRUE(std::regex_match(text, std::regex("[a-z]+: .*"))) << "a mixed line: " << text;
  }
  EXPECT_GT(texts, 10) << output.substr(0, 2000);
  EXPECT_NE(output.find("status:  Program Ok "), std::string::npos) << output.substr(0, 2000);
}

}  // namespace
