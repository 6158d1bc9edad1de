// One port of a station: whether it waits for a device, writes one, passed, failed or is gone,
// what the dashboard shows of it, and when a new attempt (a search with wake-up bytes) may start.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/run_events.h"

enum class PortState : uint8_t { Waiting, Writing, Passed, Failed, Gone };

// The state in the dashboard's words: "waiting", "writing", "PASS", "FAIL", "gone".
const char* PortStateWord(PortState state);

// How an attempt on a port ended.
enum class AttemptEnd : uint8_t {
  NoDevice,      // the search found nothing: the port goes on waiting
  PortUnusable,  // the port could not be opened: tried again a second later
  Passed,
  Failed,
  Stopped,  // by the operator
  Gone,     // the port went away while a device was on it
};

// The record's word for an attempt that found a device: "passed", "failed", "stopped", "gone".
const char* AttemptWord(AttemptEnd end);
// What to check after an attempt ended so: one line for the operator; empty when nothing is to be
// done. `code` is the run's outcome when the run told it.
std::string AttemptHint(AttemptEnd end, RunCode code);

// What the dashboard shows of a port.
struct PortView {
  std::string name;      // "COM3"
  std::string identity;  // the USB adapter, "0403:6001 A12BC"; empty when none is known
  PortState state = PortState::Waiting;
  std::string device;   // "18F26k80, CAN-NODE"
  std::string outcome;  // "Program Ok", "not Response" ...
  std::string hint;
  int percent = 0;
  long bytesDone = 0;
  long bytesTotal = 0;
  bool present = false;
};

class StationPort {
 public:
  using Clock = std::chrono::steady_clock;

  StationPort(std::string name, std::string identity);

  // The port's device node appeared (with its USB adapter's identity, when known) or went away.
  // Vanished returns whether an attempt runs, which must then be stopped: its device is gone.
  void Appeared(const std::string& identity);
  bool Vanished();
  // Whether a new attempt may start now: the port is there, waits, and none runs. A device that
  // was written (or failed) is not tried again while it stays: only its port going away or the
  // operator's key (NextUnit) make the port wait again.
  bool WantsAttempt(Clock::time_point now) const;
  void AttemptStarted();
  bool AttemptRunning() const { return running_; }
  void DeviceFound(const std::string& device);
  void Progress(int percent, long done, long total);
  // The attempt's end as its run told it; the port's state follows. Returns the end as it counts
  // (a device whose port went away during the run is Gone whatever the run said).
  AttemptEnd Ended(AttemptEnd end, RunCode code, const std::string& outcome, Clock::time_point now);
  // The operator says the next unit is in: a passed or failed port waits again.
  void NextUnit();

  const PortView& View() const { return view_; }

 private:
  PortView view_;
  bool running_ = false;
  bool deviceFound_ = false;
  bool vanishedDuringAttempt_ = false;
  bool holding_ = false;  // passed or failed: waits for the device to go or for the key
  Clock::time_point notBefore_{};
};
