// Stop signals on Windows: Ctrl-C, Ctrl-Break and a closed console window reach the console
// control handler, which runs in a thread of its own. The first one raises the flag that the run
// reads while it waits; a second one ends the program at once. Child processes get each stop as a
// Ctrl-Break to their process group.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>

#include "cli/stop_signals.h"

namespace {

constexpr size_t MaxForwarded = 256;
// The system ends the program soon after a closed console's handler returns: the handler waits
// this long for the run to end at a frame boundary first.
constexpr DWORD CloseGraceMs = 4500;

struct StopSignalState {
  std::atomic<bool> stopAsked{false};
  std::atomic<int> signalsSeen{0};
  // The handler runs in a thread of its own: a stop reaches each child exactly once, from the
  // handler or, when it came before the child, from ForwardStopsTo.
  std::mutex forwarding;
  std::array<DWORD, MaxForwarded> forwarded{};
  size_t forwardedCount = 0;
  HANDLE released = nullptr;  // set when the run has given the signals back
  bool caught = false;
};

StopSignalState state;

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  int seen = 0;
  {
    const std::lock_guard<std::mutex> lock(state.forwarding);
    // A closed console reaches every process on it by itself; handed on, it would be a second.
    for (size_t i = 0; event != CTRL_CLOSE_EVENT && i < state.forwardedCount; ++i) {
      GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, state.forwarded[i]);
    }
    seen = state.signalsSeen.fetch_add(1);
  }
  // The operator insists: the system's own handler ends the program.
  if (seen > 0) return FALSE;
  state.stopAsked = true;
  if (event == CTRL_CLOSE_EVENT && state.released != nullptr) {
    WaitForSingleObject(state.released, CloseGraceMs);
  }
  return TRUE;
}

}  // namespace

void CatchStopSignals() {
  ReleaseStopSignals();
  if (state.released == nullptr) state.released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (state.released != nullptr) ResetEvent(state.released);
  state.caught = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
}

bool StopAsked() {
  return state.stopAsked;
}

void TakeStopRequest() {
  state.stopAsked = false;
}

void ForwardStopsTo(long processId) {
  const std::lock_guard<std::mutex> lock(state.forwarding);
  if (state.forwardedCount >= MaxForwarded || processId <= 0) return;
  state.forwarded[state.forwardedCount++] = static_cast<DWORD>(processId);
  if (state.signalsSeen > 0)
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(processId));
}

// The console control handler has a thread of its own and takes the events one at a time.
void HoldStopSignals() {}
void LetStopSignalsThrough() {}

void ReleaseStopSignals() {
  if (state.caught) SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  state.caught = false;
  state.stopAsked = false;
  state.signalsSeen = 0;
  {
    const std::lock_guard<std::mutex> lock(state.forwarding);
    state.forwardedCount = 0;
  }
  if (state.released != nullptr) SetEvent(state.released);
}
