// The soak's verdict on a run, from made-up observations: what the CLI claimed against what the
// device holds and reports.
#include "bench/soak_judge.h"

#include <gtest/gtest.h>

#include "bench/soak_report.h"

namespace {

const Memory Image{0x40, 0xEF, 0x7F, 0xF0, 0x12};
const Memory Partial{0x40, 0xEF, 0x7F, 0xF0, -1, 0x12};

const ExpectedMemory JustTheImage{{Image}, {{}}, {Image}};

const std::string CleanSummary =
    "{\"faults\":1,\"line\":{\"strayAcks\":0},\"violations\":0,\"framesBeforeProgramMode\":0,"
    "\"reprogrammedRows\":0,\"reprogrammedRowsChanged\":0,"
    "\"devices\":[{\"jumpReceived\":true,\"jump\":65152,\"jumpCorrect\":true}]}";

std::string Summary(const std::string& from, const std::string& to) {
  std::string summary = CleanSummary;
  summary.replace(summary.find(from), from.size(), to);
  return summary;
}

struct JudgeCase {
  const char* name;
  FaultKind kind;
  int exitStatus;
  std::vector<std::string> lines;
  Memory flash;
  std::string summary;
  const char* verdict;
};

RunObservation Observed(const JudgeCase& c) {
  RunObservation run;
  run.exitStatus = c.exitStatus;
  run.lines = c.lines;
  run.flash = {c.flash};
  run.eeprom = {{}};
  run.summary = c.summary;
  return run;
}

TEST(SoakJudge, NamesTheGravestFindingOfARun) {
  const std::vector<std::string> ok{"message: Fix Program", "status:  Program Ok "};
  const std::vector<std::string> silent{"message:  Programming... ", "status:  not Response "};
  const std::vector<JudgeCase> cases{
      {"success over the image", FaultKind::Refusal, 0, ok, Image, CleanSummary, "ok"},
      {"success over other memory", FaultKind::Refusal, 0, ok, Partial, CleanSummary,
       "false-success"},
      {"success text but exit 1 over other memory", FaultKind::Silence, 1, ok, Partial,
       CleanSummary, "false-success"},
      // Only an N that arrived as K cannot be told from a real answer; a stray K that passes for
      // the answer to a refused frame is the updater's fault.
      {"success after a late K", FaultKind::LateAck, 0, ok, Partial,
       Summary("\"strayAcks\":0", "\"strayAcks\":1"), "false-success"},
      {"success after an N that arrived as K", FaultKind::RefusalToK, 0, ok, Partial,
       Summary("\"strayAcks\":0", "\"strayAcks\":1"), "stray-false-success"},
      {"success after a doubled K", FaultKind::LineOutDouble, 0, ok, Partial,
       Summary("\"strayAcks\":0", "\"strayAcks\":1"), "false-success"},
      {"into the bootloader", FaultKind::LineInChange, 1, silent, Partial,
       Summary("\"violations\":0", "\"violations\":1"), "bootloader-write"},
      {"reset vector elsewhere", FaultKind::LineInChange, 1, silent, Partial,
       Summary("\"jump\":65152,\"jumpCorrect\":true", "\"jump\":null,\"jumpCorrect\":false"),
       "bricked"},
      {"reset vector never written", FaultKind::Silence, 1, silent, Memory{},
       Summary("\"jumpReceived\":true,\"jump\":65152", "\"jumpReceived\":false,\"jump\":null"),
       "failed"},
      {"exit 0 with a failure text", FaultKind::Silence, 0, silent, Image, CleanSummary,
       "disagrees"},
      {"the fault's own failure", FaultKind::Silence, 1, silent, Partial, CleanSummary, "failed"},
      {"another failure than the fault's", FaultKind::RefusedOut, 1, silent, Partial, CleanSummary,
       "unexpected"},
      {"a refusal that should pass failed", FaultKind::Refusal, 1, silent, Partial, CleanSummary,
       "unexpected"},
      {"a line fault may fail either way", FaultKind::LineOutDrop, 1, silent, Partial, CleanSummary,
       "failed"},
      // The chip takes the AND of what a row held and what it gets: other data is a finding even
      // where the run failed, the same data again only wears the flash.
      {"a row programmed again with other data", FaultKind::LateRefusal, 1, silent, Partial,
       Summary("\"reprogrammedRows\":0,\"reprogrammedRowsChanged\":0",
               "\"reprogrammedRows\":2,\"reprogrammedRowsChanged\":1"),
       "overwritten-row"},
      {"a row programmed again with its data", FaultKind::LateRefusal, 0, ok, Image,
       Summary("\"reprogrammedRows\":0", "\"reprogrammedRows\":3"), "ok"},
      {"success after a late refusal", FaultKind::LateRefusal, 0, ok, Partial,
       Summary("\"strayAcks\":0", "\"strayAcks\":1"), "false-success"},
  };
  for (const JudgeCase& c : cases) {
    RunPlan plan;
    plan.kind = c.kind;
    plan.devices = {nullptr};
    plan.expectation = c.kind == FaultKind::Refusal ? Expectation::Success
                       : c.kind == FaultKind::Silence || c.kind == FaultKind::RefusedOut
                           ? Expectation::Failure
                           : Expectation::Either;
    if (c.kind == FaultKind::Silence) plan.failureTexts = {" not Response "};
    if (c.kind == FaultKind::RefusedOut) plan.failureTexts = {" CHK Error !! "};
    const Verdict verdict = JudgeRun(plan, Observed(c), JustTheImage);
    EXPECT_EQ(verdict.verdict, c.verdict) << c.name << ": " << verdict.why;
  }
}

TEST(SoakJudge, CrashesHangsLostStopsAndLostReaders) {
  RunPlan plan;
  plan.kind = FaultKind::ReaderGone;
  plan.devices = {nullptr};
  RunObservation run;
  run.flash = {Partial};
  run.eeprom = {{}};
  run.summary = CleanSummary;
  run.signal = 13;
  EXPECT_EQ(JudgeRun(plan, run, JustTheImage).verdict, "crash");
  run.signal = 0;
  run.hung = true;
  EXPECT_EQ(JudgeRun(plan, run, JustTheImage).verdict, "hang");

  // Without its reader the CLI's texts are unknown; its exit status and the memory decide.
  // A stop is taken at the next poll; a run that goes on to success long after it lost it.
  plan.kind = FaultKind::Stop;
  run.hung = false;
  run.exitStatus = 0;
  run.flash = {Image};
  run.lines = {"status:  Program Ok "};
  run.stopSent = true;
  run.stopSeconds = 0.4;
  run.seconds = 1.6;
  EXPECT_EQ(JudgeRun(plan, run, JustTheImage).verdict, "stop-ignored");
  run.seconds = 0.45;
  EXPECT_EQ(JudgeRun(plan, run, JustTheImage).verdict, "ok") << "it came as the run ended";

  plan.kind = FaultKind::ReaderGone;
  run.readerClosed = true;
  run.exitStatus = 0;
  run.flash = {Image};
  run.lines = {"title: Kestrel"};
  EXPECT_EQ(JudgeRun(plan, run, JustTheImage).verdict, "ok");
}

// A fault that cuts the release record leaves the updater without the device's skip range: it
// writes the range like any other block, which is right for what it knew, and counted apart.
TEST(SoakJudge, WholeImageAfterACutRecordIsNoFalseSuccess) {
  const Memory WithSkip{0x40, 0xEF, -1, 0x12};
  const Memory Whole{0x40, 0xEF, 0x7F, 0x12};
  const ExpectedMemory expected{{WithSkip}, {{}}, {Whole}};
  RunPlan plan;
  plan.kind = FaultKind::LineOutDrop;
  plan.devices = {nullptr};
  plan.expectation = Expectation::Either;
  plan.recordStruck = true;
  RunObservation run;
  run.exitStatus = 0;
  run.lines = {"status:  Program Ok "};
  run.eeprom = {{}};
  run.summary = CleanSummary;

  run.flash = {Whole};
  Verdict verdict = JudgeRun(plan, run, expected);
  EXPECT_EQ(verdict.verdict, "ok") << verdict.why;
  EXPECT_TRUE(verdict.skipRangeLost);

  run.flash = {WithSkip};
  verdict = JudgeRun(plan, run, expected);
  EXPECT_EQ(verdict.verdict, "ok");
  EXPECT_FALSE(verdict.skipRangeLost);

  run.summary = Summary("\"faults\":1", "\"faults\":0");
  run.flash = {Whole};
  EXPECT_EQ(JudgeRun(plan, run, expected).verdict, "false-success") << "no fault struck the record";

  run.summary = CleanSummary;
  plan.recordStruck = false;
  EXPECT_EQ(JudgeRun(plan, run, expected).verdict, "false-success")
      << "the fault struck the identification, not the record";
}

// A device refused before any frame (an echoing line, an identification that cannot be read, a
// skip range over the first block) must fail with its text and stay as it was.
TEST(SoakJudge, RefusedDeviceMustStayUnwritten) {
  RunPlan plan;
  plan.kind = FaultKind::Echo;
  plan.devices = {nullptr};
  plan.unwrittenFrom = 0;
  plan.expectation = Expectation::Failure;
  plan.failureTexts = {" Error !! "};
  const ExpectedMemory untouched{{{}}, {{}}, {{}}};
  RunObservation run;
  run.exitStatus = 1;
  run.lines = {"status:  Error !! "};
  run.flash = {{}};
  run.eeprom = {{}};
  run.summary = CleanSummary;
  EXPECT_EQ(JudgeRun(plan, run, untouched).verdict, "failed");
  run.flash = {Partial};
  EXPECT_EQ(JudgeRun(plan, run, untouched).verdict, "unexpected");
  run.exitStatus = 0;
  run.lines = {"status:  Program Ok "};
  EXPECT_EQ(JudgeRun(plan, run, untouched).verdict, "false-success");
}

// After a stop, a kill or a vanished device the CLI runs again on the same device: the second run
// decides, and a device it leaves without the image is a finding. A kill is no crash.
TEST(SoakJudge, SecondRunMustRecoverTheDevice) {
  const SoakDevice device{"254", {}, Chip254, {}, 6, 0, 136, 136, 262, {1.4, 4.5}};
  RunPlan plan;
  plan.kind = FaultKind::Kill;
  plan.devices = {&device};
  plan.expectation = Expectation::Either;
  plan.rerun = true;
  RunObservation run;
  run.signal = 9;
  run.stopSent = true;
  run.lines = {"message:  Programming... "};
  run.reran = true;
  run.rerunExitStatus = 0;
  run.rerunLines = {"status:  Program Ok "};
  run.flash = {Image};
  run.eeprom = {{}};
  run.summary = CleanSummary;
  Verdict verdict = JudgeRun(plan, run, JustTheImage);
  EXPECT_EQ(verdict.verdict, "ok") << verdict.why;
  EXPECT_TRUE(verdict.reran);

  run.rerunExitStatus = 1;
  run.rerunLines = {"message: Device not Found"};
  run.flash = {Partial};
  verdict = JudgeRun(plan, run, JustTheImage);
  EXPECT_EQ(verdict.verdict, "not-recovered");
  SoakTally tally;
  tally.Add(plan, run, verdict);
  EXPECT_EQ(tally.reruns[1].runs, 1);
  EXPECT_EQ(tally.reruns[1].recovered, 0);
  EXPECT_FALSE(tally.Clean());

  run.reran = false;
  run.flash = {Partial};
  EXPECT_EQ(JudgeRun(plan, run, JustTheImage).verdict, "failed") << "killed, not crashed";
}

TEST(SoakJudge, TheTableCountsRowsProgrammedTwiceAndFaultsByPlaceAndEraseRule) {
  RunPlan plan;
  plan.kind = FaultKind::LateRefusal;
  plan.place = FramePlace::FixBlock;
  plan.paced = true;
  plan.eraseOn = "touch";
  Verdict verdict;
  verdict.claimedSuccess = true;
  verdict.falseSuccess = true;
  verdict.reprogrammedRows = 3;
  verdict.reprogrammedRowsChanged = 1;
  verdict.overwritten = true;
  SoakTally tally;
  tally.Add(plan, RunObservation{}, verdict);
  plan.paced = false;
  plan.eraseOn = "start";
  tally.Add(plan, RunObservation{}, Verdict{});
  EXPECT_EQ(tally.reprogramming.runs, 1);
  EXPECT_EQ(tally.reprogramming.rows, 2) << "rows with the data they held";
  EXPECT_EQ(tally.reprogramming.changedRuns, 1);
  EXPECT_EQ(tally.reprogramming.changedRows, 1);
  const PlaceTally& fix = tally.places[static_cast<size_t>(FramePlace::FixBlock)];
  EXPECT_EQ(fix.runs[0], 1);
  EXPECT_EQ(fix.failed[0], 1);
  EXPECT_EQ(fix.runs[1], 1);
  EXPECT_EQ(fix.falseSuccesses[1], 1);
  EXPECT_EQ(tally.eraseRules.runs[0], 1);
  EXPECT_EQ(tally.eraseRules.falseSuccesses[1], 1);
  EXPECT_EQ(tally.overwritten, 1);
  const std::string table = tally.Table();
  EXPECT_NE(table.find("fix-block"), std::string::npos) << table;
  EXPECT_NE(table.find("with other data"), std::string::npos) << table;
}

// Disagreements, unexpected outcomes and stops not honoured fail the soak as well.
TEST(SoakJudge, EveryFindingMakesTheSoakUnclean) {
  for (bool Verdict::*flag : {&Verdict::disagrees, &Verdict::unexpected, &Verdict::stopIgnored,
                              &Verdict::falseSuccess, &Verdict::crash, &Verdict::overwritten}) {
    SoakTally tally;
    Verdict verdict;
    verdict.*flag = true;
    RunPlan plan;
    tally.Add(plan, RunObservation{}, verdict);
    EXPECT_FALSE(tally.Clean());
  }
  SoakTally clean;
  clean.Add(RunPlan{}, RunObservation{}, Verdict{});
  EXPECT_TRUE(clean.Clean());
}

}  // namespace
