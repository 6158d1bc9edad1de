// Summary and memory files of a simulated run.
#include "device/run_output.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "device/bootloader.h"
#include "device/intel_hex.h"
#include "device/line_faults.h"

namespace {

template <typename T, typename F>
std::string JsonList(const std::vector<T>& items, F format) {
  std::string list = "[";
  for (size_t i = 0; i < items.size(); ++i) list += (i ? "," : "") + format(items[i]);
  return list + "]";
}

size_t WrittenBytes(const std::vector<int16_t>& image) {
  size_t count = 0;
  for (int16_t byte : image) count += byte >= 0;
  return count;
}

std::string LineJson(const LineFaultCounts& line) {
  return JsonObject()
      .Field("inDropped", line.inDropped)
      .Field("inChanged", line.inChanged)
      .Field("inDoubled", line.inDoubled)
      .Field("outDropped", line.outDropped)
      .Field("outChanged", line.outChanged)
      .Field("outDoubled", line.outDoubled)
      .Field("lateAcks", line.lateAcks)
      .Field("lateRefusals", line.lateRefusals)
      .Field("strayAcks", line.strayAcks)
      .Text();
}

std::string Number(std::optional<int32_t> value) {
  return value ? std::to_string(*value) : "null";
}

std::string DeviceJson(const DeviceRecord& device) {
  const DeviceProfile& profile = device.profile;
  const DeviceCounts& counts = device.counts;
  std::optional<uint8_t> constant = FlashScrambleConstant(device);
  ReceivedJump jump = JumpReceived(device);
  return JsonObject()
      .Field("chip", profile.chipCode)
      .Field("version", profile.version)
      .Field("print", profile.printIndex)
      .Field("prep", profile.preparationCode)
      .Flag("old", profile.oldBootloader)
      .Field("identifications", counts.identifications)
      .Field("programMode", counts.programModeRequests)
      .Field("framesBeforeProgramMode", counts.framesBeforeProgramMode)
      .Field("frames", counts.frames)
      .Field("programFrames", counts.programFrames)
      .Field("fixFrames", counts.fixFrames)
      .Field("eepromFrames", counts.eepromFrames)
      .Field("resends", counts.resends)
      .Field("badChecksums", counts.badChecksums)
      .Field("injectedRefusals", counts.injectedRefusals)
      .Field("silenced", counts.silenced)
      .Field("violations", counts.violations)
      .Field("violationAddresses",
             JsonList(device.violationAddresses,
                      [](uint32_t address) { return std::to_string(address); }))
      .Field("malformed", counts.malformed)
      .Field("eepromRefused", counts.eepromRefused)
      .Field("erasedUnits", counts.erasedUnits)
      .Field("programmedRows", counts.programmedRows)
      .Field("reprogrammedRows", counts.reprogrammedRows)
      .Field("reprogrammedRowsChanged", counts.reprogrammedRowsChanged)
      .Field("reprogrammedAddresses",
             JsonList(device.reprogrammedAddresses,
                      [](uint32_t address) { return std::to_string(address); }))
      .Flag("written", device.written)
      .Flag("answeredAgain", device.answeredAgain)
      .Field("sumFrames", JsonList(device.sumFrames,
                                   [](const SumFrameRecord& frame) {
                                     return JsonObject()
                                         .Field("command", frame.command)
                                         .String("payload", frame.payload)
                                         .Flag("sumOk", frame.sumOk)
                                         .Text();
                                   }))
      .Flag("jumpReceived", jump.received)
      .Field("jump", Number(jump.target))
      .Flag("jumpCorrect", jump.correct)
      .Field("key", Number(constant))
      .Field("flashBytes", static_cast<int>(WrittenBytes(device.flash)))
      .Field("eepromBytes", static_cast<int>(WrittenBytes(device.eeprom)))
      .Text();
}

bool WriteHexFile(const std::string& path, const std::vector<int16_t>& image, std::string& error) {
  std::ofstream out(path);
  WriteIntelHex(out, image);
  out.close();
  if (out) return true;
  error = "cannot write " + path;
  return false;
}

int Sum(const std::vector<DeviceRecord>& devices, int DeviceCounts::*field) {
  int sum = 0;
  for (const DeviceRecord& device : devices) sum += device.counts.*field;
  return sum;
}

}  // namespace

std::string SummaryJson(const std::string& endReason) {
  const RunCounts& totals = RunTotals();
  const std::vector<DeviceRecord>& devices = SimulatedDevices();
  int wrongJumps = static_cast<int>(
      std::count_if(devices.begin(), devices.end(), [](const DeviceRecord& device) {
        ReceivedJump jump = JumpReceived(device);
        return jump.received && !jump.correct;
      }));
  return JsonObject()
      .String("end", endReason)
      .Field("frames", totals.frames)
      .Field("resends", totals.resends)
      .Field("faults", totals.faults + LineFaultTotals().Total())
      .Field("line", LineJson(LineFaultTotals()))
      .Field("violations", totals.violations)
      .Field("ignoredBytes", totals.ignoredBytes)
      .Field("droppedFrames", totals.droppedFrames)
      .Field("discardedBytes", totals.discardedBytes)
      .Field("framesBeforeProgramMode", totals.framesBeforeProgramMode)
      .Field("wrongJumps", wrongJumps)
      .String("eraseOn", ErasingRule() == EraseRule::AtUnitStart ? "start" : "touch")
      .Field("erasedUnits", Sum(devices, &DeviceCounts::erasedUnits))
      .Field("reprogrammedRows", Sum(devices, &DeviceCounts::reprogrammedRows))
      .Field("reprogrammedRowsChanged", Sum(devices, &DeviceCounts::reprogrammedRowsChanged))
      .Field("wakeBytes", WakeBytesJson(totals.wakes))
      .Field("devices", JsonList(devices, DeviceJson))
      .Text();
}

std::string DeviceOutputPath(const std::string& path, size_t deviceNumber, size_t deviceCount) {
  if (deviceCount <= 1) return path;
  std::filesystem::path file(path);
  std::string name =
      file.stem().string() + "-" + std::to_string(deviceNumber) + file.extension().string();
  return (file.parent_path() / name).string();
}

bool WriteRunOutputs(const DeviceOptions& options, const std::string& endReason,
                     std::string& error) {
  const std::vector<DeviceRecord>& devices = SimulatedDevices();
  bool written = true;
  for (size_t i = 0; i < devices.size(); ++i) {
    const DeviceRecord& device = devices[i];
    if (!options.flashOut.empty()) {
      written &= WriteHexFile(DeviceOutputPath(options.flashOut, i + 1, devices.size()),
                              PlainFlash(device, FlashScrambleConstant(device)), error);
    }
    if (!options.eepromOut.empty()) {
      written &= WriteHexFile(DeviceOutputPath(options.eepromOut, i + 1, devices.size()),
                              device.eeprom, error);
    }
  }
  std::string summary = SummaryJson(endReason) + "\n";
  if (options.summaryOut.empty()) {
    std::cout << summary << std::flush;
  } else {
    std::ofstream out(options.summaryOut);
    out << summary;
    out.close();
    if (!out) {
      error = "cannot write " + options.summaryOut;
      return false;
    }
  }
  return written;
}
