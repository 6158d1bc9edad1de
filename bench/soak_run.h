// One run of the soak as it happened: kestrel-device with the run's fault, the build's CLI against
// it with its output read (and perhaps cut off) and its stop request sent, both ended within a
// bound, and what the device reported and held afterwards.
#pragma once

#include <string>
#include <vector>

#include "bench/soak_plan.h"
#include "tests/e2e/expected_memory.h"

// A build under soak: its CLI and the folder of the firmware it carries.
struct SoakBuildPrograms {
  std::string name;
  std::string cli;
  std::string images;
};

// Where the programs under soak are.
struct SoakPrograms {
  std::string device;
  std::vector<SoakBuildPrograms> builds;  // as the build tree lists them
  uint32_t paceBaud = 115200;
  double boundSeconds = 60;

  // The build that shows the window of `build`, or null when it is not among them.
  const SoakBuildPrograms* Find(SoakBuild build) const {
    for (const SoakBuildPrograms& program : builds) {
      if (program.name == BuildName(build)) return &program;
    }
    return nullptr;
  }
};

struct RunObservation {
  std::string setupError;  // the soak could not run it; empty when it ran
  int exitStatus = -1;     // -1: no normal exit
  int signal = 0;          // the CLI died by this signal
  bool hung = false;       // still running at the bound, then killed
  bool stopSent = false;   // SIGINT, or SIGKILL for a kill
  double stopSeconds = 0;  // when the stop request went out, from the CLI's start
  bool readerClosed = false;
  std::vector<std::string> lines;  // what the CLI printed, as far as it was read
  std::string errors;              // its standard error
  double seconds = 0;
  // The second run on the same device after a first one that did not succeed.
  bool reran = false;
  int rerunExitStatus = -1;
  int rerunSignal = 0;
  bool rerunHung = false;
  std::vector<std::string> rerunLines;
  std::string summary;  // the device's JSON summary
  std::vector<Memory> flash;
  std::vector<Memory> eeprom;
};

RunObservation ExecuteRun(const RunPlan& plan, const SoakPrograms& programs);
