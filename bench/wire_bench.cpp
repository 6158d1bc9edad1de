// Flashes each carried image of the updater build into kestrel-device paced at 115200 baud and
// compares the measured time of the whole CLI run with the time the bytes of the run need on an
// 8N2 line (11 bits a byte, both directions).
//
// kestrel_wire_bench [PROGRAM [ARGS...]] measures another CLI of the updater build, started as
// PROGRAM ARGS... --port COM1 with the device's link in KESTREL_PORTS (e.g. the Windows CLI through
// a Wine launcher); it is run once with --version first, so that a launcher's own start-up is done
// before the clock runs.
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/frame_plan.h"
#include "images/chip_layout.h"
#include "images/region_table.h"
#include "tests/e2e/processes.h"

namespace {

using namespace std::chrono_literals;

constexpr double BitsPerByte = 11;
constexpr double Baud = 115200;
// What the bootloader says about itself: V, version, chip, print, preparation, K.
constexpr long IdentificationBytes = 6;
constexpr long EepromFrameBytes = 5 + 1;
// R, length, one ignored byte, 28 data bytes, K.
constexpr long ReleaseRecordBytes = 32;

struct BenchCase {
  const char* name;
  uint8_t chipCode;
  uint8_t version;
  std::vector<std::string> deviceArgs;
  bool releaseRecord;
  double goal;
};

// Both directions: one wake-up byte and its identification, the programming-mode byte and its K,
// then every checked frame with its checksum and its K.
long WireBytes(const BenchCase& c) {
  const ChipInfo& chip = *FindChip(c.chipCode);
  SelectChipLayout(c.chipCode, c.version);
  const RegionDescriptor& image = RegionTable[0][chip.column];
  int32_t byteCount = std::min(
      image.programSize, chip.family == ChipFamily::Pic18 ? ProgramEnd(chip) : image.programSize);
  FrameGeometry geometry{chip.blockSize, ChipLayout.addressUnit, chip.fillLastBlock};
  int header = FrameHeaderLength(chip.blockSize);
  long bytes = 1 + IdentificationBytes + (c.releaseRecord ? ReleaseRecordBytes : 0) + 1 + 1;
  for (const ProgramBlock& block : PlanProgramBlocks(byteCount, geometry, 0, 0)) {
    int data = block.last && geometry.fillLastBlock ? chip.blockSize : block.count;
    bytes += header + data + 1 + 1;
  }
  bytes += header + chip.blockSize + 1 + 1;
  bytes += std::max(image.eepromCount, 0) * (EepromFrameBytes + 1);
  return bytes;
}

int SummaryField(const std::string& summary, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(summary, match, std::regex("\"" + name + "\":(-?[0-9]+)"))) return -1;
  return std::stoi(match[1]);
}

bool Run(const BenchCase& c, const std::string& dir, const std::vector<std::string>& env,
         std::vector<std::string> cli) {
  std::vector<std::string> deviceArgs{
      KESTREL_DEVICE, "--pace", "115200", "--link", "COM1", "--summary", dir + "/summary.json"};
  deviceArgs.insert(deviceArgs.end(), c.deviceArgs.begin(), c.deviceArgs.end());
  std::filesystem::remove(dir + "/ports/com1");
  pid_t device = Spawn(deviceArgs, env, dir + "/device.out");
  for (int i = 0; i < 500 && !std::filesystem::exists(dir + "/ports/com1"); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  auto start = std::chrono::steady_clock::now();
  cli.insert(cli.end(), {"--port", "COM1"});
  int status = WaitExit(Spawn(cli, env, dir + "/cli.out"), 120s);
  double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(device, SIGTERM);
  WaitExit(device, 20s);
  std::string summary = ReadFile(dir + "/summary.json");
  if (status != 0 || SummaryField(summary, "resends") != 0 ||
      SummaryField(summary, "identifications") != 1) {
    std::printf("%s: the run failed or was not clean\n%s%s\n", c.name,
                ReadFile(dir + "/cli.out").c_str(), summary.c_str());
    return false;
  }
  long bytes = WireBytes(c);
  double wire = bytes * BitsPerByte / Baud;
  double ratio = measured / wire;
  std::printf("%-28s %6ld bytes  measured %7.3f s  wire %7.3f s  ratio %.3f  (goal %.2f) %s\n",
              c.name, bytes, measured, wire, ratio, c.goal, ratio <= c.goal ? "ok" : "OVER");
  return ratio <= c.goal;
}

}  // namespace

int main(int argc, char** argv) {
  // Inherited by the device and the CLI: the device's paced sleeps then end on time instead of up
  // to 50 us late, which would add to every simulated byte of the line.
  prctl(PR_SET_TIMERSLACK, 1UL);
  BuildRegionTable();
  const std::vector<BenchCase> cases{
      {"chip 254 (34500 bytes)",
       254,
       9,
       {"--chip", "254", "--version", "9", "--print", "16", "--prep", "0x11", "--release",
        "Motor release 2.1"},
       true,
       1.05},
      {"chip 72 (10369 + 1024 EEPROM)",
       72,
       5,
       {"--chip", "72", "--version", "5", "--print", "5", "--prep", "0x84"},
       false,
       1.15},
  };
  char pattern[] = "/tmp/kestrel-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  std::filesystem::create_directories(dir + "/ports");
  std::vector<std::string> env{"KESTREL_PORTS=" + dir + "/ports",
                               "KESTREL_SETTINGS_ROOT=" + dir + "/settings",
                               "XDG_RUNTIME_DIR=" + dir};
  std::vector<std::string> cli{UPDATER_CLI};
  if (argc > 1) {
    cli.assign(argv + 1, argv + argc);
    std::vector<std::string> version = cli;
    version.push_back("--version");
    WaitExit(Spawn(version, env, dir + "/version.out"), 300s);
  }
  std::string command;
  for (const std::string& part : cli) command += (command.empty() ? "" : " ") + part;
  std::printf("CLI: %s\n", command.c_str());
  bool met = true;
  for (const BenchCase& c : cases) met &= Run(c, dir, env, cli);
  std::filesystem::remove_all(dir);
  return met ? 0 : 1;
}
