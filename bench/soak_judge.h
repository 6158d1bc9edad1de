// The soak's verdict on one run: what the CLI claimed against what the device holds under the
// chips' flash rules and reports. A failure is fine when the fault explains it; a claimed success
// over wrong memory never is, nor a row programmed twice with other data without an erase.
#pragma once

#include <string>
#include <vector>

#include "bench/soak_plan.h"
#include "bench/soak_run.h"

struct ExpectedMemory {
  std::vector<Memory> flash;  // per device of the plan
  std::vector<Memory> eeprom;
  // The flash as written by an updater that never learned the device's skip range: a release
  // record cut short on the line names none, and the whole image goes out.
  std::vector<Memory> wholeFlash;
};

struct Verdict {
  std::string lastText;  // the last status or message line
  bool claimedSuccess = false;
  bool memoryCorrect = false;
  bool skipRangeLost = false;  // the record was cut on the line and the whole image written
  bool struck = false;         // the fault happened
  bool strayAnswer = false;    // the device put a K on the line that answered nothing
  bool crash = false;
  bool hang = false;
  bool falseSuccess = false;       // not explained by an N that arrived as K
  bool strayFalseSuccess = false;  // an N that arrived as K taken for the answer to a frame
  bool bootloaderWrite = false;
  bool bricked = false;  // the reset vector was written and leads elsewhere
  // Rows programmed again without an erase in between (a chip only clears bits then, and wears),
  // and those of them programmed with other data than they held.
  int reprogrammedRows = 0;
  int reprogrammedRowsChanged = 0;
  bool overwritten = false;  // some row was programmed again with other data
  bool framesBeforeProgramMode = false;
  bool disagrees = false;     // exit status and final text tell different stories
  bool unexpected = false;    // the outcome is not what the fault leads to
  bool stopIgnored = false;   // the run went on to success long after the stop request
  bool reran = false;         // a second run on the same device followed a failed first one
  bool notRecovered = false;  // and the device does not hold the image after it
  std::string verdict;        // ok, failed, or the gravest finding
  std::string why;
};

Verdict JudgeRun(const RunPlan& plan, const RunObservation& run, const ExpectedMemory& expected);

// The first number given to a field of a device's JSON summary; -1 when absent.
int SummaryNumber(const std::string& summary, const std::string& field);
