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
      .String("details", plan.details)
      .Flag("struck", verdict.struck)
      .Flag("strayAnswer", verdict.strayAnswer)
      .Flag("skipRangeLost", verdict.skipRangeLost)
      .Field("exit", run.exitStatus)
      .Field("signal", run.signal)
      .String("lastText", verdict.lastText)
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
  if (verdict.strayAnswer) {
    const bool changed =
        plan.kind == FaultKind::RefusalToK || plan.kind == FaultKind::LineOutChange;
    const size_t kind = changed ? 1 : 0;
    const size_t paced = plan.paced ? 1 : 0;
    ++stray.runs[kind][paced];
    stray.taken[kind][paced] += verdict.strayFalseSuccess;
    stray.harmless[kind][paced] += !verdict.strayFalseSuccess;
  }
  if (verdict.verdict != "ok" && verdict.verdict != "failed") {
    findings.push_back(RunJson(plan, run, verdict));
  }
}

bool SoakTally::Clean() const {
  return crashes == 0 && hangs == 0 && falseSuccesses == 0 && bootloaderWrites == 0 &&
         bricked == 0 && setupErrors == 0;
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
  table += Row("exit status and text disagree", disagreements);
  table += Row("unexpected outcomes", unexpected);
  table += Row("stop requests not honoured", stopsIgnored);
  table += Row("frames before programming mode", framesBeforeProgramMode);
  table += Row("runs the soak could not run", setupErrors);
  table += Row("skip range cut off: whole image", skipRangesLost);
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
      "  (taken: the stray K passed for the answer to a refused frame and the run claimed\n"
      "   success over memory that differs from the image; harmless: written right, or failed)\n";
  if (!findings.empty()) {
    table += "\nRuns with findings\n";
    for (const std::string& finding : findings) table += "  " + finding + "\n";
  }
  return table;
}
