// The production station against simulated devices plugged in and unplugged: its dashboard on a
// terminal, and plug cycles on several ports with no unit written twice or mixed between ports.
// KESTREL_STATION_PORTS and KESTREL_STATION_CYCLES make the cycles the long measure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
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
using Clock = std::chrono::steady_clock;

// A fast device: no flash or EEPROM times, so that a cycle takes a fraction of a second.
const Args FastChip254{"--chip",        "254",  "--version",    "9", "--print",      "16",
                       "--prep",        "0x11", "--erase-time", "0", "--write-time", "0",
                       "--eeprom-time", "0",    "--stay"};

int EnvNumber(const char* name, int fallback) {
  const char* text = getenv(name);
  return text && atoi(text) > 0 ? atoi(text) : fallback;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class Station : public ProgramFolderTest {
 protected:
  Station() : ProgramFolderTest("kestrel-station-e2e") {}

  // A device plugged in as COMn; `tag` names its files.
  void Plug(int n, const Args& args, const std::string& tag) {
    const std::string name = "com" + std::to_string(n);
    Args argv{KESTREL_DEVICE, "--link", "COM" + std::to_string(n), "--summary",
              dir + "/" + tag + ".json"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = Spawn(argv, environment, dir + "/" + tag + ".out");
    ASSERT_GT(pid, 0);
    devices[n] = pid;
    const auto deadline = Clock::now() + 10s;
    while (!fs::is_symlink(dir + "/ports/" + name)) {
      ASSERT_LT(Clock::now(), deadline);
      std::this_thread::sleep_for(5ms);
    }
  }

  // Unplugs COMn; the device's summary.
  std::string Unplug(int n, const std::string& tag) {
    kill(devices[n], SIGTERM);
    EXPECT_EQ(WaitExit(devices[n], 20s), 0);
    devices.erase(n);
    return ReadFile(dir + "/" + tag + ".json");
  }
};

// The last full screen of a terminal's output, without its colour sequences, as lines.
std::vector<std::string> LastScreen(const std::string& output) {
  const size_t top = output.rfind("\x1b[H");
  if (top == std::string::npos) return {};
  const std::string plain =
      std::regex_replace(output.substr(top), std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
  std::vector<std::string> lines;
  std::istringstream in(plain);
  for (std::string line; std::getline(in, line);) {
    // The terminal ends each of the station's CR LF lines with one more CR.
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& pattern) {
  const std::regex row(pattern);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return std::regex_search(line, row); });
}

// A scripted run on a terminal: a unit that passes, one that fails, a port with none; the screen
// shows each in its row, the failure with its hint, and the counters; q ends the station.
TEST_F(Station, TheDashboardShowsEachPortsStateOnATerminal) {
  int master = -1, slave = -1;
  winsize size{20, 110, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const std::string record = dir + "/station.jsonl";
  // The units are in before the station starts: it never looks at a port whose link is not there
  // yet.
  Plug(1, FastChip254, "pass");
  Args refusing = FastChip254;
  refusing.insert(refusing.end(), {"--refuse", "3x9"});
  Plug(2, refusing, "fail");
  const pid_t station = fork();
  ASSERT_GE(station, 0);
  if (station == 0) {
    setsid();
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    for (const std::string& variable : environment) putenv(strdup(variable.c_str()));
    execl(UPDATER_CLI, UPDATER_CLI, "--station", "--port", "COM1", "--port", "COM2", "--port",
          "COM3", "--station-name", "bench-7", "--record", record.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);

  std::string output;
  std::vector<std::string> screen;
  const auto read = [&](std::chrono::milliseconds wait) {
    pollfd waiting{master, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(wait.count())) <= 0) return false;
    char chunk[8192];
    const ssize_t got = ::read(master, chunk, sizeof chunk);
    if (got <= 0) return false;
    output.append(chunk, static_cast<size_t>(got));
    return true;
  };
  const auto deadline = Clock::now() + 40s;
  while (Clock::now() < deadline) {
    read(100ms);
    screen = LastScreen(output);
    if (HasLine(screen, "^ 1 +COM1 +PASS") && HasLine(screen, "^ 2 +COM2 +FAIL")) break;
  }
  // Let a redraw pass, to see that the passed unit stays passed and is not searched again.
  const auto settle = Clock::now() + 1500ms;
  while (Clock::now() < settle) read(100ms);
  screen = LastScreen(output);
  std::string capture;
  for (const std::string& line : screen) capture += line + "\n";
  std::cout << "dashboard capture:\n" << capture;

  EXPECT_TRUE(HasLine(screen, "^KESTREL STATION bench-7 +Updater")) << capture;
  EXPECT_TRUE(HasLine(screen, "^passed 1  failed 1  yield 50.0%  units/h")) << capture;
  EXPECT_TRUE(HasLine(screen, "^ 1 +COM1 +PASS +24HJ64, MOTOR-2 +Program Ok$")) << capture;
  EXPECT_TRUE(HasLine(screen, "^ 2 +COM2 +FAIL +24HJ64, MOTOR-2 +CHK Error !!$")) << capture;
  EXPECT_TRUE(HasLine(screen, "^ +> frames were refused: check the cable")) << capture;
  EXPECT_TRUE(HasLine(screen, "^ 3 +COM3 +gone +no port: plug the adapter in$")) << capture;
  EXPECT_NE(output.find('\a'), std::string::npos) << "a bell on the failure";

  ASSERT_EQ(write(master, "q", 1), 1);
  while (read(2000ms)) {
  }
  close(master);
  EXPECT_EQ(WaitExit(station, 10s), 0);
  // Written once, identified once: no second search reached the passed unit.
  const std::string passed = Unplug(1, "pass");
  EXPECT_NE(passed.find("\"identifications\":1,"), std::string::npos) << passed;
  const std::string records = ReadFile(record);
  EXPECT_EQ(Count(records, "\"station\":\"bench-7\""), 2u) << records;
  EXPECT_EQ(Count(records, "\"attempt\":\"passed\""), 1u) << records;
  EXPECT_EQ(Count(records, "\"attempt\":\"failed\""), 1u) << records;
}

// Units plugged into several ports and unplugged again, every third one failing on purpose: each
// unit is written (or fails) once, its record names its own port, and every port takes the next.
TEST_F(Station, PlugCyclesOnSeveralPorts) {
  const int ports = EnvNumber("KESTREL_STATION_PORTS", 3);
  const int cycles = EnvNumber("KESTREL_STATION_CYCLES", 3);
  const std::string record = dir + "/station.jsonl";
  // Ports above the fixed device names: the machine's own serial ports never answer for them.
  constexpr int First = 100;
  Args argv{UPDATER_CLI, "--station", "--station-name", "cycles",
            "--record",  record,      "--watch",        "COM1??"};
  const pid_t station = Spawn(argv, environment, dir + "/station.out");
  ASSERT_GT(station, 0);

  int unitsFailed = 0, twice = 0, identifiedAgain = 0, mixed = 0;
  std::vector<double> readyMs;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    std::map<int, Clock::time_point> plugged;
    std::map<int, std::string> tags;
    for (int n = 1; n <= ports; ++n) {
      Args args = FastChip254;
      const bool failing = (cycle * ports + n) % 3 == 0;
      if (failing) args.insert(args.end(), {"--refuse", "3x9"});
      unitsFailed += failing ? 1 : 0;
      tags[n] = "c" + std::to_string(cycle) + "p" + std::to_string(n);
      plugged[n] = Clock::now();
      Plug(First + n, args, tags[n]);
    }
    // Each port's unit has its record before it is unplugged.
    const auto deadline = Clock::now() + 60s;
    std::set<int> seen;
    while (static_cast<int>(seen.size()) < ports && Clock::now() < deadline) {
      const std::string records = ReadFile(record);
      const std::string output = ReadFile(dir + "/station.out");
      for (int n = 1; n <= ports; ++n) {
        const std::string port = "\"stationPort\":\"COM" + std::to_string(First + n) + "\"";
        if (static_cast<int>(Count(records, port)) == cycle + 1) seen.insert(n);
        const std::string writing = "COM" + std::to_string(First + n) + " writing";
        if (static_cast<int>(Count(output, writing)) == cycle + 1 && plugged.count(n)) {
          readyMs.push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - plugged[n]).count());
          plugged.erase(n);
        }
      }
      std::this_thread::sleep_for(5ms);
    }
    if (static_cast<int>(seen.size()) != ports) kill(station, SIGKILL);
    ASSERT_EQ(static_cast<int>(seen.size()), ports)
        << ReadFile(dir + "/station.out") << ReadFile(record);
    for (int n = 1; n <= ports; ++n) {
      const std::string summary = Unplug(First + n, tags[n]);
      // A unit written again would have entered programming mode twice; one searched again after
      // its attempt would have answered more than one identification.
      if (summary.find("\"programMode\":1,") == std::string::npos) ++twice;
      if (summary.find("\"identifications\":1,") == std::string::npos) ++identifiedAgain;
    }
    // An operator's hand takes longer than this between two units.
    std::this_thread::sleep_for(300ms);
  }
  kill(station, SIGTERM);
  EXPECT_EQ(WaitExit(station, 20s), 0);

  std::istringstream lines(ReadFile(record));
  int records = 0, failed = 0;
  for (std::string line; std::getline(lines, line); ++records) {
    std::smatch port, served;
    // The port the run opened is the port the station served.
    if (!std::regex_search(line, port, std::regex("\"port\":\"(COM[0-9]+)\"")) ||
        !std::regex_search(line, served, std::regex("\"stationPort\":\"(COM[0-9]+)\"")) ||
        port[1] != served[1]) {
      ++mixed;
    }
    if (line.find("\"attempt\":\"failed\"") != std::string::npos) ++failed;
  }
  std::sort(readyMs.begin(), readyMs.end());
  const double worst = readyMs.empty() ? 0 : readyMs.back();
  const double median = readyMs.empty() ? 0 : readyMs[readyMs.size() / 2];
  std::cout << "station cycles: " << ports << " ports x " << cycles << " cycles, " << records
            << " records, " << failed << " failed on purpose, " << twice << " units written twice, "
            << identifiedAgain << " identified more than once, " << mixed
            << " mixed between ports; plug to writing: median " << median << " ms, worst " << worst
            << " ms\n";
  EXPECT_EQ(records, ports * cycles);
  EXPECT_EQ(failed, unitsFailed);
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(mixed, 0);
}

}  // namespace
