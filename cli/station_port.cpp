// The per-port state machine of a station and its hints.
#include "cli/station_port.h"

#include <array>
#include <utility>

namespace {

struct CodeHint {
  RunCode code;
  const char* hint;
};

// What an operator can do about each outcome of a run that found a device.
constexpr std::array<CodeHint, 13> CodeHints{{
    {RunCode::NoResponse, "the unit stopped answering: check cable and supply, then press its key"},
    {RunCode::UserAbort, "stopped by the operator: press its key to write the unit again"},
    {RunCode::ChecksumError, "frames were refused: check the cable, then press its key"},
    {RunCode::IncompatibleBootloader, "bootloader too old for this build: set the unit aside"},
    {RunCode::PortNotUsable, "the port cannot be opened: does another program hold it?"},
    {RunCode::DeviceNotFound, "no unit answered: is it powered and in its socket?"},
    {RunCode::UnknownDevice, "chip unknown to this build: wrong unit for this station?"},
    {RunCode::NoImage, "no firmware for this chip and board in this build: wrong unit?"},
    {RunCode::ImageTooBig, "the firmware does not fit this unit: wrong unit for this build?"},
    {RunCode::ImageNotSuitable, "the firmware does not suit this unit: wrong unit for this build?"},
    {RunCode::LineEchoes, "the line echoes what is sent: check the adapter's wiring"},
    {RunCode::AmbiguousIdentification, "identification unreadable: press its key to try again"},
    {RunCode::RefusalOutOfOrder, "an EEPROM frame was refused: press its key to write it again"},
}};

constexpr const char* GoneHint = "unplugged while writing: plug it in again to write it";
constexpr const char* OtherHint = "check the unit and its cable, then press its key";
constexpr auto UnusableRetry = std::chrono::seconds(1);

}  // namespace

const char* PortStateWord(PortState state) {
  constexpr std::array<const char*, 5> Words{"waiting", "writing", "PASS", "FAIL", "gone"};
  return Words[static_cast<size_t>(state)];
}

const char* AttemptWord(AttemptEnd end) {
  constexpr std::array<const char*, 6> Words{"none",   "unusable", "passed",
                                             "failed", "stopped",  "gone"};
  return Words[static_cast<size_t>(end)];
}

std::string AttemptHint(AttemptEnd end, RunCode code) {
  if (end == AttemptEnd::Passed || end == AttemptEnd::NoDevice) return "";
  if (end == AttemptEnd::Gone) return GoneHint;
  for (const CodeHint& known : CodeHints) {
    if (known.code == code) return known.hint;
  }
  return OtherHint;
}

StationPort::StationPort(std::string name, std::string identity) {
  view_.name = std::move(name);
  view_.identity = std::move(identity);
  view_.state = PortState::Gone;
}

void StationPort::Appeared(const std::string& identity) {
  if (view_.present) return;
  holding_ = false;
  view_ = PortView{view_.name,
                   identity.empty() ? view_.identity : identity,
                   PortState::Waiting,
                   "",
                   "",
                   "",
                   0,
                   0,
                   0,
                   true};
}

bool StationPort::Vanished() {
  if (!view_.present) return false;
  view_.present = false;
  holding_ = false;
  if (running_) vanishedDuringAttempt_ = true;
  view_.state = PortState::Gone;
  return running_;
}

bool StationPort::WantsAttempt(Clock::time_point now) const {
  return view_.present && !running_ && !holding_ && now >= notBefore_;
}

void StationPort::AttemptStarted() {
  running_ = true;
  deviceFound_ = false;
  vanishedDuringAttempt_ = false;
}

void StationPort::DeviceFound(const std::string& device) {
  deviceFound_ = true;
  if (!view_.present) return;
  view_.state = PortState::Writing;
  view_.device = device;
  view_.outcome.clear();
  view_.hint.clear();
  view_.percent = 0;
  view_.bytesDone = 0;
  view_.bytesTotal = 0;
}

void StationPort::Progress(int percent, long done, long total) {
  if (view_.state != PortState::Writing) return;
  view_.percent = percent;
  view_.bytesDone = done;
  view_.bytesTotal = total;
}

AttemptEnd StationPort::Ended(AttemptEnd end, RunCode code, const std::string& outcome,
                              Clock::time_point now) {
  running_ = false;
  if (vanishedDuringAttempt_ && deviceFound_ && end != AttemptEnd::Passed) end = AttemptEnd::Gone;
  // A search stopped (the station ending, its port gone) found no unit.
  if ((vanishedDuringAttempt_ || end == AttemptEnd::Stopped) && !deviceFound_) {
    end = AttemptEnd::NoDevice;
  }
  if (end == AttemptEnd::NoDevice || end == AttemptEnd::PortUnusable) {
    if (end == AttemptEnd::PortUnusable) notBefore_ = now + UnusableRetry;
    if (view_.present) {
      view_.state = PortState::Waiting;
      view_.hint = AttemptHint(end, code);
    }
    return end;
  }
  view_.outcome = outcome;
  view_.hint = AttemptHint(end, code);
  view_.state = end == AttemptEnd::Passed ? PortState::Passed : PortState::Failed;
  if (end == AttemptEnd::Gone) view_.state = PortState::Gone;
  holding_ = view_.present;
  return end;
}

void StationPort::NextUnit() {
  if (!holding_) return;
  holding_ = false;
  view_.state = PortState::Waiting;
  view_.hint.clear();
}
