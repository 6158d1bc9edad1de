// What the soak tells: one JSON line per run, and the table of the whole soak with every run
// that found something listed so that it can be run again alone.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "bench/soak_judge.h"
#include "bench/soak_plan.h"
#include "bench/soak_run.h"

std::string RunJson(const RunPlan& plan, const RunObservation& run, const Verdict& verdict);

struct KindTally {
  int runs = 0;
  int struck = 0;
  int succeeded = 0;
  int failed = 0;
};

// Stray answers by their kind (a late or doubled K, index 0, or an N changed into a K, 1) and by
// whether the line kept its wire timing (index 1) or not (0).
struct StrayTally {
  std::array<std::array<int, 2>, 2> runs{};      // a stray K reached the updater
  std::array<std::array<int, 2>, 2> taken{};     // it passed for an answer: a false success
  std::array<std::array<int, 2>, 2> harmless{};  // the image was written right, or the run failed
};

// Rows programmed again without an erase in between, with the data they held or with other data.
struct ReprogrammingTally {
  int runs = 0;
  int rows = 0;
  int changedRuns = 0;
  int changedRows = 0;
};

// The runs whose fault is aimed at a place, by whether the line kept its wire timing (index 1).
struct PlaceTally {
  std::array<int, 2> runs{};
  std::array<int, 2> succeeded{};
  std::array<int, 2> failed{};
  std::array<int, 2> falseSuccesses{};
};

// Runs and false successes under each erase rule of the bootloader (start, touch).
struct EraseRuleTally {
  std::array<int, 2> runs{};
  std::array<int, 2> falseSuccesses{};
};

// The second runs on the same device after a stop, a kill or a vanished device.
struct RerunTally {
  int runs = 0;
  int recovered = 0;
};

struct SoakTally {
  int runs = 0;
  std::array<KindTally, FaultKindCount> kinds{};
  int crashes = 0;
  int hangs = 0;
  int falseSuccesses = 0;
  int bootloaderWrites = 0;
  int bricked = 0;
  int disagreements = 0;
  int unexpected = 0;
  int stopsIgnored = 0;
  int framesBeforeProgramMode = 0;
  int skipRangesLost = 0;
  int setupErrors = 0;
  int notRecovered = 0;
  int overwritten = 0;                 // runs with a row programmed again with other data
  std::array<RerunTally, 3> reruns{};  // after a stop, a kill, a vanish
  ReprogrammingTally reprogramming;
  std::array<PlaceTally, FramePlaceCount> places{};
  EraseRuleTally eraseRules;
  StrayTally stray;
  std::vector<std::string> findings;  // one line per run with a finding

  void Add(const RunPlan& plan, const RunObservation& run, const Verdict& verdict);
  // No crash, hang, false success, bootloader write, bricked device, row programmed again with
  // other data, disagreement, unexpected outcome, stop not honoured or device not recovered by a
  // second run, and every run ran.
  bool Clean() const;
  std::string Table() const;

 private:
  void AddFlashFindings(const RunPlan& plan, const Verdict& verdict);
  // Rows programmed twice, the erase rules, and the faults by place and line.
  std::string FlashTables() const;
};
