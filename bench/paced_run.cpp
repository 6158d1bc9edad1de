// The example images, their wire bytes and a timed run of the CLI against the paced device.
#include "bench/paced_run.h"

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

#include "engine/frame_plan.h"
#include "images/chip_layout.h"
#include "images/region_table.h"
#include "tests/e2e/processes.h"

namespace {

using namespace std::chrono_literals;

// What the bootloader says about itself: V, version, chip, print, preparation, K.
constexpr long IdentificationBytes = 6;
constexpr long EepromFrameWireBytes = 5 + 1;
// R, length, one ignored byte, 28 data bytes, K.
constexpr long ReleaseRecordBytes = 32;

const RegionDescriptor& ImageOf(const ChipInfo& chip) {
  static const RegionTable images = BuildRegionTable();
  return images.At(0, chip.column);
}

int32_t ProgramBytesOf(const ChipInfo& chip, uint8_t version) {
  const RegionDescriptor& image = ImageOf(chip);
  return std::min(image.programSize,
                  chip.family == ChipFamily::Pic18 ? ProgramEnd(chip, version) : image.programSize);
}

int SummaryField(const std::string& summary, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(summary, match, std::regex("\"" + name + "\":(-?[0-9]+)"))) return -1;
  return std::stoi(match[1]);
}

}  // namespace

std::vector<BenchImage> ExampleImages() {
  return {
      {"chip 254 (34500 bytes)",
       254,
       9,
       {"--chip", "254", "--version", "9", "--print", "16", "--prep", "0x11", "--release",
        "Motor release 2.1"},
       true},
      {"chip 72 (10369 + 1024 EEPROM)",
       72,
       5,
       {"--chip", "72", "--version", "5", "--print", "5", "--prep", "0x84"},
       false},
  };
}

long WireBytes(const BenchImage& c) {
  const ChipInfo& chip = *FindChip(c.chipCode);
  const RegionDescriptor& image = ImageOf(chip);
  FrameGeometry geometry{chip.blockSize, LayoutOf(chip, c.version).addressUnit, chip.fillLastBlock};
  int header = FrameHeaderLength(chip.blockSize);
  long bytes = 1 + IdentificationBytes + (c.releaseRecord ? ReleaseRecordBytes : 0) + 1 + 1;
  for (const ProgramBlock& block :
       PlanProgramBlocks(ProgramBytesOf(chip, c.version), geometry, 0, 0)) {
    int data = block.last && geometry.fillLastBlock ? chip.blockSize : block.count;
    bytes += header + data + 1 + 1;
  }
  bytes += header + chip.blockSize + 1 + 1;
  bytes += std::max(image.eepromCount, 0) * (EepromFrameWireBytes + 1);
  return bytes;
}

long ImageBytes(const BenchImage& c) {
  const ChipInfo& chip = *FindChip(c.chipCode);
  return ProgramBytesOf(chip, c.version) + std::max(ImageOf(chip).eepromCount, 0);
}

BenchFolder MakeBenchFolder(const char* name) {
  std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
  BenchFolder folder;
  folder.dir = mkdtemp(pattern.data());
  std::filesystem::create_directories(folder.dir + "/ports");
  folder.env = {"KESTREL_PORTS=" + folder.dir + "/ports",
                "KESTREL_SETTINGS_ROOT=" + folder.dir + "/settings",
                "XDG_RUNTIME_DIR=" + folder.dir};
  return folder;
}

double TimedRun(const BenchImage& c, const BenchFolder& folder,
                const std::vector<std::string>& deviceArgs, std::vector<std::string> cli) {
  const std::string& dir = folder.dir;
  // The device writes its flash at once: the run measures the updater against the wire, not the
  // chip's erase and write times.
  std::vector<std::string> device{
      KESTREL_DEVICE,  "--pace", "115200", "--erase-time", "0",         "--write-time",       "0",
      "--eeprom-time", "0",      "--link", "COM1",         "--summary", dir + "/summary.json"};
  device.insert(device.end(), c.deviceArgs.begin(), c.deviceArgs.end());
  device.insert(device.end(), deviceArgs.begin(), deviceArgs.end());
  std::filesystem::remove(dir + "/ports/com1");
  pid_t devicePid = Spawn(device, folder.env, dir + "/device.out");
  for (int i = 0; i < 500 && !std::filesystem::exists(dir + "/ports/com1"); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  auto start = std::chrono::steady_clock::now();
  cli.insert(cli.end(), {"--port", "COM1"});
  int status = WaitExit(Spawn(cli, folder.env, dir + "/cli.out"), 120s);
  double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(devicePid, SIGTERM);
  WaitExit(devicePid, 20s);
  std::string summary = ReadFile(dir + "/summary.json");
  if (status != 0 || SummaryField(summary, "resends") != 0 ||
      SummaryField(summary, "identifications") != 1) {
    std::printf("%s: the run failed or was not clean\n%s%s\n", c.name,
                ReadFile(dir + "/cli.out").c_str(), summary.c_str());
    return -1;
  }
  return measured;
}
