// Stop signals on POSIX systems: the handler only raises a flag that the run reads while it waits,
// or, at a second signal, ends the program with that signal.
#include <signal.h>

#include <array>

#include "cli/stop_signals.h"

namespace {

constexpr std::array<int, 3> StopSignals{SIGINT, SIGTERM, SIGHUP};
// As many ports as one program may run at once.
constexpr size_t MaxForwarded = 256;

struct StopSignalState {
  volatile sig_atomic_t stopAsked = 0;
  volatile sig_atomic_t signalsSeen = 0;
  std::array<struct sigaction, StopSignals.size()> previous{};
  // Children stop on SIGTERM as on any stop signal; the handler reads the ids as they stand.
  std::array<volatile pid_t, MaxForwarded> forwarded{};
  volatile sig_atomic_t forwardedCount = 0;
  bool caught = false;
};

StopSignalState state;

sigset_t StopSignalSet() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : StopSignals) sigaddset(&stops, signal);
  return stops;
}

void OnStopSignal(int signal) {
  for (sig_atomic_t i = 0; i < state.forwardedCount; ++i) kill(state.forwarded[i], SIGTERM);
  // The other stop signals are blocked while this runs, so the count cannot change under it.
  const sig_atomic_t seen = state.signalsSeen;
  state.signalsSeen = seen + 1;
  if (seen == 0) {
    state.stopAsked = 1;
    return;
  }
  // The operator insists: end as the signal would have ended us. The signal stays blocked until
  // the handler returns, so raise only queues it.
  struct sigaction ending {};
  ending.sa_handler = SIG_DFL;
  sigemptyset(&ending.sa_mask);
  sigaction(signal, &ending, nullptr);
  raise(signal);
}

}  // namespace

void CatchStopSignals() {
  ReleaseStopSignals();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  // Restarting keeps a signal from turning a write of the output into a failure that loses it.
  action.sa_flags = SA_RESTART;
  action.sa_mask = StopSignalSet();
  for (size_t i = 0; i < StopSignals.size(); ++i) {
    sigaction(StopSignals[i], &action, &state.previous[i]);
  }
  state.caught = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool StopAsked() {
  return state.stopAsked != 0;
}

void TakeStopRequest() {
  state.stopAsked = 0;
}

void ForwardStopsTo(long processId) {
  const sig_atomic_t count = state.forwardedCount;
  if (count >= static_cast<sig_atomic_t>(MaxForwarded) || processId <= 0) return;
  // With the stop signals held back, a stop reaches the process exactly once: from here when it
  // came before, else from the handler once they are let through.
  const sigset_t stops = StopSignalSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  state.forwarded[count] = static_cast<pid_t>(processId);
  state.forwardedCount = count + 1;
  if (state.signalsSeen > 0) kill(static_cast<pid_t>(processId), SIGTERM);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void StopForwardingTo(long processId) {
  // Only the thread that runs the handler takes stop signals: with them held back here, the
  // handler never sees the list half changed.
  const sigset_t stops = StopSignalSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  const sig_atomic_t count = state.forwardedCount;
  for (sig_atomic_t i = 0; i < count; ++i) {
    if (state.forwarded[i] != processId) continue;
    state.forwarded[i] = state.forwarded[count - 1];
    state.forwardedCount = count - 1;
    break;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// A child process is sent the signal itself.
long StopChannel() {
  return -1;
}

void TakeStopsFrom(long) {}

void HoldStopSignals() {
  const sigset_t stops = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

void LetStopSignalsThrough() {
  const sigset_t stops = StopSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

void ReleaseStopSignals() {
  if (state.caught) {
    for (size_t i = 0; i < StopSignals.size(); ++i) {
      sigaction(StopSignals[i], &state.previous[i], nullptr);
    }
  }
  state.caught = false;
  state.stopAsked = 0;
  state.signalsSeen = 0;
  state.forwardedCount = 0;
}
