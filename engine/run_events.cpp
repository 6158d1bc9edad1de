// The installed front end's events and the last outcome of a run.
#include "engine/run_events.h"

#include <utility>

namespace {

struct ResultTextRow {
  int code;
  const char* text;
};

constexpr ResultTextRow ResultTexts[] = {
    {-1, " not Response "},
    {-2, " User Abort !! "},
    {-3, " CHK Error !! "},
    {-4, " Incompatible Bootloader !! "},
};

struct RunEventsState {
  RunEvents silent;
  RunEvents* events = &silent;
  RunResult last;
};

RunEventsState& State() {
  static RunEventsState state;
  return state;
}

}  // namespace

void SetRunEvents(RunEvents* events) {
  State().events = events != nullptr ? events : &State().silent;
}

RunEvents& Events() {
  return *State().events;
}

void FinishRun(RunCode code, std::string text) {
  RunResult& last = State().last;
  last.code = code;
  last.text = std::move(text);
  Events().Finished(last);
}

void BeginRun() {
  State().last = RunResult{};
}

const RunResult& LastRunResult() {
  return State().last;
}

const char* ResultText(int code) {
  for (const ResultTextRow& row : ResultTexts) {
    if (row.code == code) return row.text;
  }
  return "";
}

void ResetRunEvents() {
  SetRunEvents(nullptr);
  State().last = RunResult{};
}
