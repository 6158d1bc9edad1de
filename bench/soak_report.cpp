// The soak's JSON lines and table.
#include "bench/soak_report.h"

#include <cstdio>

#include "app/json_text.h"
#include "tests/e2e/expected_memory.h"

namespace {

std::string Devices(const RunPlan& plan) {
  std::string names;
  for (const SoakDevice* device : plan.devices)
    names += (names.empty() ? "" : " + ") + std::string(device->name);
  return names;
}

size_t RerunRow(FaultKind kind) {
  switch (kind) {
    case FaultKind::Stop:
      return 0;
    case FaultKind::Kill:
      return 1;
    default:
      return 2;
  }
}

std::string Row(const char* name, int count) {
  char text[96];
  std::snprintf(text, sizeof text, "  %-34s %7d\n", name, count);
  return text;
}

}  // namespace

std::string RunJson(const RunPlan& plan, const RunObservation& run, const Verdict& verdict) {
  const bool ran = run.setupError.empty();
  return JsonObject()
      .Field("seed", plan.seed)
      .Field("run", plan.index)
      .String("build", BuildName(plan.build))
      .String("chip", Devices(plan))
      .Flag("paced", plan.paced)
      .String("fault", FaultKindName(plan.kind))
      .String("place", plan.place ? FramePlaceName(*plan.place) : "")
      .String("eraseOn", plan.eraseOn)
      .String("details", plan.details)
      .Flag("struck", verdict.struck)
      .Flag("strayAnswer", verdict.strayAnswer)
      .Flag("skipRangeLost", verdict.skipRangeLost)
      .Field("exit", run.exitStatus)
      .Flag("reran", run.reran)
      .Field("rerunExit", run.rerunExitStatus)
      .Field("signal", run.signal)
      .String("lastText", verdict.lastText)
      .Field("reprogrammedRows", verdict.reprogrammedRows)
      .Field("reprogrammedRowsChanged", verdict.reprogrammedRowsChanged)
      .Seconds("seconds", run.seconds)
      .String("verdict", ran ? verdict.verdict : "setup-error")
      .String("why", ran ? verdict.why : run.setupError)
      .Text();
}

void SoakTally::Add(const RunPlan& plan, const RunObservation& run, const Verdict& verdict) {
  ++runs;
  KindTally& kind = kinds[static_cast<size_t>(plan.kind)];
  ++kind.runs;
  if (!run.setupError.empty()) {
    ++setupErrors;
    findings.push_back(RunJson(plan, run, verdict));
    return;
  }
  kind.struck += verdict.struck;
  kind.succeeded += verdict.claimedSuccess && verdict.memoryCorrect;
  kind.failed += !verdict.claimedSuccess;
  crashes += verdict.crash;
  hangs += verdict.hang;
  falseSuccesses += verdict.falseSuccess;
  bootloaderWrites += verdict.bootloaderWrite;
  bricked += verdict.bricked;
  disagreements += verdict.disagrees;
  unexpected += verdict.unexpected;
  stopsIgnored += verdict.stopIgnored;
  framesBeforeProgramMode += verdict.framesBeforeProgramMode;
  skipRangesLost += verdict.skipRangeLost;
  notRecovered += verdict.notRecovered;
  overwritten += verdict.overwritten;
  AddFlashFindings(plan, verdict);
  if (verdict.reran) {
    RerunTally& rerun = reruns[RerunRow(plan.kind)];
    ++rerun.runs;
    rerun.recovered += !verdict.notRecovered;
  }
  if (verdict.strayAnswer) {
    const bool changed =
        plan.kind == FaultKind::RefusalToK || plan.kind == FaultKind::LineOutChange;
    const size_t kind = changed ? 1 : 0;
    const size_t paced = plan.paced ? 1 : 0;
    ++stray.runs[kind][paced];
    const bool taken = verdict.falseSuccess || verdict.strayFalseSuccess;
    stray.taken[kind][paced] += taken;
    stray.harmless[kind][paced] += !taken;
  }
  if (verdict.verdict != "ok" && verdict.verdict != "failed") {
    findings.push_back(RunJson(plan, run, verdict));
  }
}

void SoakTally::AddFlashFindings(const RunPlan& plan, const Verdict& verdict) {
  const size_t paced = plan.paced ? 1 : 0;
  const bool succeeded = verdict.claimedSuccess && verdict.memoryCorrect;
  // An N that arrives as K is told apart in the table of stray answers.
  const bool falseSuccess = verdict.falseSuccess;
  if (plan.place) {
    PlaceTally& place = places[static_cast<size_t>(*plan.place)];
    ++place.runs[paced];
    place.succeeded[paced] += succeeded;
    place.failed[paced] += !verdict.claimedSuccess;
    place.falseSuccesses[paced] += falseSuccess;
  }
  const size_t rule = std::string(plan.eraseOn) == "touch" ? 1 : 0;
  ++eraseRules.runs[rule];
  eraseRules.falseSuccesses[rule] += falseSuccess;
  const int sameData = verdict.reprogrammedRows - verdict.reprogrammedRowsChanged;
  reprogramming.runs += sameData > 0;
  reprogramming.rows += sameData;
  reprogramming.changedRuns += verdict.reprogrammedRowsChanged > 0;
  reprogramming.changedRows += verdict.reprogrammedRowsChanged;
}

bool SoakTally::Clean() const {
  return crashes == 0 && hangs == 0 && falseSuccesses == 0 && bootloaderWrites == 0 &&
         bricked == 0 && overwritten == 0 && setupErrors == 0 && disagreements == 0 &&
         unexpected == 0 && stopsIgnored == 0 && notRecovered == 0;
}

std::string SoakTally::FlashTables() const {
  std::string table = "\nRows programmed twice without an erase          runs    rows\n";
  char row[160];
  std::snprintf(row, sizeof row, "  %-44s %6d  %6d\n", "with the data they held (wear only)",
                reprogramming.runs, reprogramming.rows);
  table += row;
  std::snprintf(row, sizeof row, "  %-44s %6d  %6d\n", "with other data (their AND: a finding)",
                reprogramming.changedRuns, reprogramming.changedRows);
  table += row;
  table += "\nErase rule of the bootloader    runs  false successes (an N as K aside)\n";
  const char* const rules[2] = {"at a unit's start", "at the first touch"};
  for (size_t i = 0; i < 2; ++i) {
    std::snprintf(row, sizeof row, "  %-28s %6d  %15d\n", rules[i], eraseRules.runs[i],
                  eraseRules.falseSuccesses[i]);
    table += row;
  }
  table +=
      "\nFaults at a place           no wire timing: runs  ok  failed  false"
      "    paced: runs  ok  failed  false\n";
  for (int i = 0; i < FramePlaceCount; ++i) {
    const PlaceTally& place = places[static_cast<size_t>(i)];
    std::snprintf(row, sizeof row, "  %-34s %5d %3d %7d %6d %13d %3d %7d %6d\n",
                  FramePlaceName(static_cast<FramePlace>(i)), place.runs[0], place.succeeded[0],
                  place.failed[0], place.falseSuccesses[0], place.runs[1], place.succeeded[1],
                  place.failed[1], place.falseSuccesses[1]);
    table += row;
  }
  return table;
}

std::string SoakTally::Table() const {
  std::string table = "Soak: " + std::to_string(runs) + " runs\n\nFaults by kind" +
                      "                      runs  struck  succeeded  failed\n";
  for (int i = 0; i < FaultKindCount; ++i) {
    const KindTally& kind = kinds[static_cast<size_t>(i)];
    if (kind.runs == 0) continue;
    char row[128];
    std::snprintf(row, sizeof row, "  %-32s %6d  %6d  %9d  %6d\n",
                  FaultKindName(static_cast<FaultKind>(i)), kind.runs, kind.struck, kind.succeeded,
                  kind.failed);
    table += row;
  }
  table += "\nFindings\n";
  table += Row("crashes (death by signal)", crashes);
  table += Row("hangs (past the bound)", hangs);
  table += Row("false successes", falseSuccesses);
  table += Row("bootloader writes", bootloaderWrites);
  table += Row("bricked devices", bricked);
  table += Row("rows programmed again, other data", overwritten);
  table += Row("exit status and text disagree", disagreements);
  table += Row("unexpected outcomes", unexpected);
  table += Row("stop requests not honoured", stopsIgnored);
  table += Row("frames before programming mode", framesBeforeProgramMode);
  table += Row("runs the soak could not run", setupErrors);
  table += Row("skip range cut off: whole image", skipRangesLost);
  table += Row("devices not recovered by a rerun", notRecovered);
  table += "\nSecond run on the same device, at once                runs  recovered\n";
  const char* const reasons[3] = {"after a stop (SIGINT)", "after a kill (SIGKILL)",
                                  "after the device vanished"};
  for (size_t i = 0; i < reruns.size(); ++i) {
    char row[128];
    std::snprintf(row, sizeof row, "  %-50s %6d  %9d\n", reasons[i], reruns[i].runs,
                  reruns[i].recovered);
    table += row;
  }
  table += "\nStray answers (no checksum guards an answer)   runs   taken  harmless\n";
  const char* const kinds[2] = {"late or doubled K", "N that arrives as K"};
  const char* const lines[2] = {"no wire timing", "paced line"};
  for (size_t kind = 0; kind < 2; ++kind) {
    for (size_t paced = 0; paced < 2; ++paced) {
      char row[128];
      std::snprintf(row, sizeof row, "  %-20s %-22s %6d  %6d  %8d\n", kinds[kind], lines[paced],
                    stray.runs[kind][paced], stray.taken[kind][paced], stray.harmless[kind][paced]);
      table += row;
    }
  }
  table +=
      "  (taken: an N that arrived as K passed for the answer to its frame and the run claimed\n"
      "   success over memory that differs from the image, which nothing can tell; any other\n"
      "   stray K taken so is a false success; harmless: written right, or failed)\n";
  table += FlashTables();
  if (!findings.empty()) {
    table += "\nRuns with findings\n";
    for (const std::string& finding : findings) table += "  " + finding + "\n";
  }
  return table;
}
