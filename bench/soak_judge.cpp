// Judging a soak run from the CLI's exit and texts and the device's report and memory.
#include "bench/soak_judge.h"

#include <signal.h>

#include <algorithm>
#include <regex>

namespace {

const std::vector<std::string> TextPlaces{"status: ", "message: "};

std::string LastText(const std::vector<std::string>& lines) {
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    for (const std::string& place : TextPlaces) {
      if (line->rfind(place, 0) == 0) return line->substr(place.size());
    }
  }
  return "";
}

bool MemoryCorrect(const RunObservation& run, const std::vector<Memory>& flash,
                   const std::vector<Memory>& eeprom) {
  if (run.flash.size() != flash.size() || run.eeprom.size() != eeprom.size()) return false;
  for (size_t i = 0; i < flash.size(); ++i) {
    if (!MemoryDifference(run.flash[i], flash[i]).empty()) return false;
    if (!MemoryDifference(run.eeprom[i], eeprom[i]).empty()) return false;
  }
  return true;
}

// A device whose reset vector came and leads anywhere but into its bootloader starts no more.
bool Bricked(const std::string& summary) {
  static const std::regex wrongJump("\"jumpReceived\":true,\"jump\":[^,]*,\"jumpCorrect\":false");
  return std::regex_search(summary, wrongJump);
}

bool Struck(const RunPlan& plan, const RunObservation& run) {
  switch (plan.kind) {
    case FaultKind::None:
      return false;
    case FaultKind::Stop:
    case FaultKind::Kill:
      return run.stopSent;
    // The device itself is the fault: its identification or its release record.
    case FaultKind::PreparationK:
    case FaultKind::SkipFirstBlock:
      return true;
    case FaultKind::ReaderGone:
      return run.readerClosed;
    default:
      return SummaryNumber(run.summary, "faults") > 0;
  }
}

bool Expected(const RunPlan& plan, const Verdict& verdict) {
  const bool success = verdict.claimedSuccess && verdict.memoryCorrect;
  if (!verdict.struck || plan.expectation == Expectation::Success) return success;
  if (success) return plan.expectation == Expectation::Either;
  // A device refused before any frame must be left as it was.
  if (plan.unwrittenFrom < plan.devices.size() && !verdict.memoryCorrect) return false;
  const std::vector<std::string>& texts = plan.failureTexts;
  return plan.kind == FaultKind::ReaderGone || texts.empty() ||
         std::find(texts.begin(), texts.end(), verdict.lastText) != texts.end();
}

// Nothing can tell an N that arrives as K from the K it became: the only damage the soak puts
// down to the line. Any other stray K that passes for an answer is the updater's fault.
bool RefusalArrivedAsK(const RunPlan& plan, const Verdict& verdict) {
  const bool changesAnswers =
      plan.kind == FaultKind::RefusalToK || plan.kind == FaultKind::LineOutChange;
  return changesAnswers && verdict.strayAnswer;
}

// How long a run may go on after SIGINT and still succeed: the stop is taken at the next 5 ms
// poll, but the Upgrade window's pause of 2 s after its 8-bit device is no wait that takes it, and
// its run is over after that pause.
constexpr double StopGraceSeconds = 0.3;
constexpr double UpgradeStopGraceSeconds = 2.5;

bool StopIgnored(const RunPlan& plan, const RunObservation& run, bool succeeded) {
  if (plan.kind != FaultKind::Stop || !run.stopSent || !succeeded) return false;
  const double grace =
      plan.build == SoakBuild::Upgrade ? UpgradeStopGraceSeconds : StopGraceSeconds;
  return run.seconds - run.stopSeconds > grace;
}

struct Finding {
  bool Verdict::*flag;
  const char* name;
};

// Gravest first.
const Finding Findings[] = {
    {&Verdict::crash, "crash"},
    {&Verdict::hang, "hang"},
    {&Verdict::bricked, "bricked"},
    {&Verdict::bootloaderWrite, "bootloader-write"},
    {&Verdict::falseSuccess, "false-success"},
    {&Verdict::strayFalseSuccess, "stray-false-success"},
    {&Verdict::overwritten, "overwritten-row"},
    {&Verdict::disagrees, "disagrees"},
    {&Verdict::stopIgnored, "stop-ignored"},
    {&Verdict::notRecovered, "not-recovered"},
    {&Verdict::unexpected, "unexpected"},
};

}  // namespace

int SummaryNumber(const std::string& summary, const std::string& field) {
  std::smatch match;
  if (!std::regex_search(summary, match, std::regex("\"" + field + "\":(-?[0-9]+)"))) return -1;
  return std::stoi(match[1]);
}

Verdict JudgeRun(const RunPlan& plan, const RunObservation& run, const ExpectedMemory& expected) {
  Verdict v;
  // After a second run the device's memory is that run's work, and so is the claim over it.
  v.reran = run.reran;
  v.lastText = LastText(run.reran ? run.rerunLines : run.lines);
  const bool successText = v.lastText == SuccessText(plan.build);
  const int exitStatus = run.reran ? run.rerunExitStatus : run.exitStatus;
  v.claimedSuccess = exitStatus == 0 || successText;
  v.memoryCorrect = MemoryCorrect(run, expected.flash, expected.eeprom);
  v.struck = Struck(plan, run);
  // The skip range arrives in the release record; a fault that cuts the record leaves the
  // updater without it, and it writes the range like any other block.
  if (!v.memoryCorrect && v.struck && plan.recordStruck && expected.wholeFlash != expected.flash &&
      MemoryCorrect(run, expected.wholeFlash, expected.eeprom)) {
    v.memoryCorrect = true;
    v.skipRangeLost = true;
  }
  v.strayAnswer = SummaryNumber(run.summary, "strayAcks") > 0;
  // A kill is the fault itself, not a crash of the CLI.
  const bool killed = plan.kind == FaultKind::Kill && run.stopSent && run.signal == SIGKILL;
  v.crash = (run.signal != 0 && !killed) || run.rerunSignal != 0;
  v.hang = run.hung || run.rerunHung;
  const bool wrongMemory = v.claimedSuccess && !v.memoryCorrect;
  v.strayFalseSuccess = wrongMemory && RefusalArrivedAsK(plan, v);
  v.falseSuccess = wrongMemory && !v.strayFalseSuccess;
  v.bootloaderWrite = SummaryNumber(run.summary, "violations") > 0;
  v.bricked = Bricked(run.summary);
  v.reprogrammedRows = std::max(SummaryNumber(run.summary, "reprogrammedRows"), 0);
  v.reprogrammedRowsChanged = std::max(SummaryNumber(run.summary, "reprogrammedRowsChanged"), 0);
  v.overwritten = v.reprogrammedRowsChanged > 0;
  v.framesBeforeProgramMode = SummaryNumber(run.summary, "framesBeforeProgramMode") > 0;
  const bool exited = !v.crash && !v.hang && !(killed && !run.reran);
  // Without its reader the CLI's last texts are unknown; only its exit status tells.
  const bool textKnown = !run.readerClosed;
  const bool firstSuccessText = LastText(run.lines) == SuccessText(plan.build);
  v.disagrees = exited && (exitStatus < 0 || exitStatus > 1 ||
                           (textKnown && (exitStatus == 0) != successText) ||
                           (run.reran && !killed && firstSuccessText));
  v.notRecovered = exited && run.reran && !(v.claimedSuccess && v.memoryCorrect);
  v.unexpected = exited && !run.reran && !v.disagrees && !v.strayFalseSuccess && !wrongMemory &&
                 !Expected(plan, v);
  v.stopIgnored =
      exited && !run.reran && StopIgnored(plan, run, v.claimedSuccess && v.memoryCorrect);

  v.verdict = exitStatus == 0 ? "ok" : "failed";
  for (const Finding& finding : Findings) {
    if (v.*finding.flag) {
      v.verdict = finding.name;
      break;
    }
  }
  if (v.crash) v.why = "died by signal " + std::to_string(run.signal);
  if (v.hang) v.why = "still running at its bound";
  if (v.overwritten) {
    v.why = std::to_string(v.reprogrammedRowsChanged) +
            " rows programmed again with other data without an erase";
  }
  if (wrongMemory) v.why = "claimed success, but the device's memory differs from the image";
  if (v.disagrees)
    v.why =
        "exit status " + std::to_string(run.exitStatus) + " with last text \"" + v.lastText + "\"";
  if (v.unexpected) v.why = "not the outcome the fault leads to";
  if (v.notRecovered) {
    v.why = "the second run on the same device ended with \"" + v.lastText + "\" (exit " +
            std::to_string(exitStatus) + ")";
  }
  if (v.stopIgnored) {
    v.why = "the stop request was not honoured: the run went on " +
            std::to_string(static_cast<int>((run.seconds - run.stopSeconds) * 1000)) +
            " ms and succeeded";
  }
  return v;
}
