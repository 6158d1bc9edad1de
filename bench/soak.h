// The fault soak: many seeded runs of the example builds' CLIs against kestrel-device, several at a
// time, each judged and tallied.
#pragma once

#include <functional>
#include <string>

#include "bench/soak_plan.h"
#include "bench/soak_report.h"
#include "bench/soak_run.h"

struct SoakOptions {
  SoakChoice choice;
  SoakPrograms programs;  // with the image inputs of each build, for the expected memories
  int firstRun = 0;
  int runs = 0;        // 0: as many as fit into seconds
  double seconds = 0;  // 0: runs decides
  int jobs = 1;
};

// Called after each run, one call at a time, with its JSON line.
using RunListener = std::function<void(const std::string& jsonLine)>;

SoakTally RunSoak(const SoakOptions& options, const RunListener& listener);
