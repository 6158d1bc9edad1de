// Stop signals on Windows: Ctrl-C, Ctrl-Break and a closed console window reach the console
// control handler, which runs in a thread of its own. The first one raises the flag that the run
// reads while it waits; a second one ends the program at once. Child processes learn of the first
// stop through an inheritable event that they watch, and are ended at a second.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "cli/stop_signals.h"

namespace {

constexpr size_t MaxForwarded = 256;
// The system ends the program soon after a closed console's handler returns: the handler waits
// this long for the run to end at a frame boundary first.
constexpr DWORD CloseGraceMs = 4500;

struct ForwardedProcess {
  DWORD id = 0;
  HANDLE process = nullptr;
};

struct StopSignalState {
  std::atomic<bool> stopAsked{false};
  std::atomic<int> signalsSeen{0};
  // The handler runs in a thread of its own: the count and the children change under this lock.
  std::mutex forwarding;
  std::array<ForwardedProcess, MaxForwarded> forwarded{};
  size_t forwardedCount = 0;
  // Manual reset, set at the first stop: a child started after it sees the stop at once.
  HANDLE channel = nullptr;
  HANDLE released = nullptr;  // set when the run has given the signals back
  // In a per-port run: waits for the stop of the program that started it.
  std::thread watcher;
  std::atomic<bool> stopsFromParent{false};
  bool caught = false;
};

StopSignalState state;

// Counts a stop: the first asks the run and the children to stop, a later one ends the children
// at once and returns false, for the program to end as well.
bool TakeStop(bool handOn) {
  const std::lock_guard<std::mutex> lock(state.forwarding);
  if (state.signalsSeen.fetch_add(1) == 0) {
    state.stopAsked = true;
    if (handOn && state.channel != nullptr) SetEvent(state.channel);
    return true;
  }
  for (size_t i = 0; i < state.forwardedCount; ++i) {
    TerminateProcess(state.forwarded[i].process, STATUS_CONTROL_C_EXIT);
  }
  return false;
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  // A per-port run shares the console of the program that started it, which hands Ctrl-C and
  // Ctrl-Break on; taken here as well, one key would count as two stops.
  if (event != CTRL_CLOSE_EVENT && state.stopsFromParent) return TRUE;
  // A closed console reaches every process on it by itself; handed on, it would be a second.
  // The operator insists: the system's own handler ends the program.
  if (!TakeStop(event != CTRL_CLOSE_EVENT)) return FALSE;
  if (event == CTRL_CLOSE_EVENT && state.released != nullptr) {
    WaitForSingleObject(state.released, CloseGraceMs);
  }
  return TRUE;
}

void CloseForwarded(size_t i) {
  CloseHandle(state.forwarded[i].process);
  state.forwarded[i] = state.forwarded[--state.forwardedCount];
}

}  // namespace

void CatchStopSignals() {
  ReleaseStopSignals();
  if (state.released == nullptr) state.released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (state.released != nullptr) ResetEvent(state.released);
  if (state.channel != nullptr) ResetEvent(state.channel);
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
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(processId));
  if (process == nullptr) return;
  state.forwarded[state.forwardedCount++] = {static_cast<DWORD>(processId), process};
}

void StopForwardingTo(long processId) {
  const std::lock_guard<std::mutex> lock(state.forwarding);
  for (size_t i = 0; i < state.forwardedCount; ++i) {
    if (state.forwarded[i].id == static_cast<DWORD>(processId)) {
      CloseForwarded(i);
      return;
    }
  }
}

long StopChannel() {
  const std::lock_guard<std::mutex> lock(state.forwarding);
  if (state.channel == nullptr) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    state.channel = CreateEventA(&inherit, TRUE, state.signalsSeen > 0, nullptr);
  }
  // Handle values fit in 32 bits, so that 32-bit and 64-bit programs can share them.
  return state.channel != nullptr ? static_cast<long>(reinterpret_cast<uintptr_t>(state.channel))
                                  : -1;
}

void TakeStopsFrom(long channel) {
  if (channel < 0 || state.released == nullptr || state.watcher.joinable()) return;
  state.stopsFromParent = true;
  const HANDLE waits[] = {reinterpret_cast<HANDLE>(static_cast<uintptr_t>(channel)),
                          state.released};
  state.watcher = std::thread([waits] {
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) TakeStop(false);
  });
}

// The console control handler has a thread of its own and takes the events one at a time.
void HoldStopSignals() {}
void LetStopSignalsThrough() {}

void ReleaseStopSignals() {
  if (state.caught) SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  state.caught = false;
  if (state.released != nullptr) SetEvent(state.released);
  if (state.watcher.joinable()) state.watcher.join();
  state.stopsFromParent = false;
  state.stopAsked = false;
  state.signalsSeen = 0;
  const std::lock_guard<std::mutex> lock(state.forwarding);
  while (state.forwardedCount > 0) CloseForwarded(0);
}
