// The station's course: the ports looked at four times a second, an attempt started on every port
// that waits, the attempts' lines read by a thread each, the keys, the dashboard, the records.
#include "cli/station_run.h"

#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/session_setup.h"
#include "cli/child_process.h"
#include "cli/dashboard.h"
#include "cli/record_file.h"
#include "cli/run_record.h"
#include "cli/station_child.h"
#include "cli/station_console.h"
#include "cli/station_port.h"
#include "cli/station_profile.h"
#include "cli/station_record.h"
#include "cli/station_shift.h"
#include "cli/station_watch.h"
#include "cli/stop_signals.h"
#include "cli/text_output.h"
#include "serial/discovery.h"
#include "serial/port_names.h"
#include "serial/port_table.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A port plugged in is seen within this time, and one that goes away released.
constexpr auto LookEvery = 250ms;
// A run asked to stop because its port went away ends between two frames; one that does not
// (a driver that hangs) is ended after this.
constexpr auto StopGrace = 1s;
constexpr auto RedrawEvery = 1s;
constexpr int KeyWaitMs = 40;

struct Slot {
  Slot(const std::string& portText, const std::string& identity)
      : text(portText), port(portText, identity) {}
  std::string text;
  std::string device;  // the device node the port opened when last looked at
  StationPort port;
  int child = -1;
  bool exiting = false;  // the run closed its output: never signalled again
  bool stopSent = false;
  Clock::time_point killAt{};
  StationLine end;
  bool ended = false;
  std::vector<std::string> records;
  std::thread reader;
};

struct Event {
  PortView port;
  ShiftFigures shift;
};

class Station {
 public:
  Station(const std::string& program, WindowVariant variant, const CliOptions& options,
          std::ostream& out, bool terminal)
      : program_(program),
        options_(options),
        out_(out),
        terminal_(terminal),
        name_(options.stationName.empty() ? HostName() : options.stationName),
        variant_(variant),
        profile_(ProfileLine(variant)),
        shift_(Clock::now()) {}

  int Run();

 private:
  void Look(Clock::time_point now);
  void StartAttempt(Slot& slot);
  void ReadAttempt(Slot& slot, int child);
  void EndAttempt(Slot& slot, const std::string& exitText);
  void Key(char key);
  void StopRuns(Clock::time_point now, bool signalled);
  bool RunsLeft();
  void Show(Clock::time_point now, bool force);
  void Note(const Slot& slot) {
    events_.push_back({slot.port.View(), shift_.Figures(Clock::now())});
  }

  const std::string program_;
  const CliOptions& options_;
  std::ostream& out_;
  bool outLost_ = false;
  const bool terminal_;
  const std::string name_;
  const WindowVariant variant_;
  const std::string profile_;
  StationConsole console_;

  std::mutex mutex_;  // guards everything below
  std::deque<Slot> slots_;
  ShiftCounters shift_;
  std::vector<Event> events_;
  bool bell_ = false;
  bool recordLost_ = false;
  bool dirty_ = true;
  bool stopping_ = false;
  Clock::time_point lastDraw_{};
};

std::string LocalClock() {
  const std::time_t now = std::time(nullptr);
  char text[16] = "";
  // Only the station's own thread reads the clock: the shared buffer is not raced.
  if (const std::tm* local = std::localtime(&now))
    std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

AttemptEnd EndOf(const StationLine& end) {
  switch (end.code) {
    case RunCode::DeviceNotFound:
      return AttemptEnd::NoDevice;
    case RunCode::PortNotUsable:
      return AttemptEnd::PortUnusable;
    case RunCode::UserAbort:
      return AttemptEnd::Stopped;
    default:
      return end.succeeded ? AttemptEnd::Passed : AttemptEnd::Failed;
  }
}

void Station::Look(Clock::time_point now) {
  const SerialPorts table;
  const std::vector<ServedPort> served =
      ServedPorts(options_.ports, options_.watch, options_.watchFilter,
                  ListSerialPorts(table.Places()), [&table](const std::string& name) {
                    // Where a port link leads: a unit replugged between two looks gets a new one.
                    const std::string path = table.PortDevicePath(PortIndexFromName(name));
                    std::error_code failure;
                    const std::filesystem::path target = std::filesystem::canonical(path, failure);
                    return failure ? path : target.string();
                  });
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<bool> seen(slots_.size(), false);
  for (const ServedPort& port : served) {
    size_t at = 0;
    while (at < slots_.size() && slots_[at].text != port.text) ++at;
    if (at == slots_.size()) {
      slots_.emplace_back(port.text, port.identity);
      seen.push_back(false);
    }
    Slot* slot = &slots_[at];
    seen[at] = port.present;
    // A port name that now opens another device (a link placed over a fixed port) is a port
    // unplugged and another plugged in.
    if (port.present && slot->port.View().present && port.device != slot->device) {
      seen[at] = false;
    }
    slot->device = port.device;
    if (port.present && !slot->port.View().present) {
      slot->port.Appeared(port.identity);
      Note(*slot);
      dirty_ = true;
    }
  }
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (!seen[i] && slot.port.View().present) {
      if (slot.port.Vanished() && !slot.exiting && !slot.stopSent) {
        StopChild(slot.child);
        slot.stopSent = true;
        slot.killAt = now + StopGrace;
      }
      Note(slot);
      dirty_ = true;
    }
    if (slot.stopSent && !slot.exiting && slot.child >= 0 && now >= slot.killAt) {
      KillChild(slot.child);
      slot.killAt = now + 24h;
    }
  }
}

void Station::StartAttempt(Slot& slot) {
  std::vector<std::string> args{"--port", slot.text, StationChildOption};
  args.insert(args.end(), options_.sessionArgs.begin(), options_.sessionArgs.end());
  const long stopChannel = StopChannel();
  if (stopChannel >= 0) args.insert(args.end(), {StopChannelOption, std::to_string(stopChannel)});
  std::string error;
  const int child = StartChild(program_, args, error);
  slot.port.AttemptStarted();
  slot.ended = false;
  slot.exiting = false;
  slot.stopSent = false;
  slot.records.clear();
  if (child < 0) {
    slot.port.Ended(AttemptEnd::PortUnusable, RunCode::PortNotUsable, error, Clock::now());
    return;
  }
  slot.child = child;
  ForwardStopsTo(ChildProcessId(child));
  if (slot.reader.joinable()) slot.reader.join();
  // The readers never take a stop signal: the station's own thread does.
  HoldStopSignals();
  slot.reader = std::thread([this, &slot, child] { ReadAttempt(slot, child); });
  LetStopSignalsThrough();
}

void Station::ReadAttempt(Slot& slot, int child) {
  std::string pending;
  char buffer[4096];
  for (long got; (got = ReadChild(child, ChildPipe::Output, buffer, sizeof buffer)) > 0;) {
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t at; (at = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, at);
      pending.erase(0, at + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      StationLine parsed;
      if (!ReadStationLine(line, parsed)) continue;
      const std::lock_guard<std::mutex> lock(mutex_);
      switch (parsed.kind) {
        case StationLineKind::Found:
          slot.port.DeviceFound(parsed.text);
          Note(slot);
          break;
        case StationLineKind::Progress:
          slot.port.Progress(parsed.percent, parsed.done, parsed.total);
          break;
        case StationLineKind::Record:
          slot.records.push_back(parsed.text);
          break;
        case StationLineKind::End:
          slot.end = parsed;
          slot.ended = true;
          break;
      }
      dirty_ = true;
    }
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    slot.exiting = true;
  }
  while (ReadChild(child, ChildPipe::Report, buffer, sizeof buffer) > 0) {
  }
  const ChildExit exit = WaitChild(child, StopForwardingTo);
  ForgetChild(child);
  const std::lock_guard<std::mutex> lock(mutex_);
  EndAttempt(slot, exit.text);
}

void Station::EndAttempt(Slot& slot, const std::string& exitText) {
  const Clock::time_point now = Clock::now();
  const bool found = !slot.port.View().device.empty() || !slot.records.empty();
  AttemptEnd end = AttemptEnd::PortUnusable;
  RunCode code = RunCode::PortNotUsable;
  std::string outcome = "the port's run ended without a result (" + exitText + ")";
  if (slot.ended) {
    end = EndOf(slot.end);
    code = slot.end.code;
    outcome = slot.end.text;
  } else if (found) {
    end = AttemptEnd::Failed;
  }
  end = slot.port.Ended(end, code, outcome, now);
  slot.child = -1;
  dirty_ = true;
  if (end == AttemptEnd::NoDevice || end == AttemptEnd::PortUnusable) {
    if (end == AttemptEnd::PortUnusable) Note(slot);
    return;
  }
  shift_.Count(end);
  const StationFields fields{name_, slot.text, slot.port.View().identity, end, shift_.Figures(now)};
  if (slot.records.empty()) {
    // A run that ended before its record still leaves one.
    DeviceRecord record;
    record.time = UtcTimeText();
    record.host = HostName();
    record.port = slot.text;
    record.outcome = static_cast<int>(code);
    record.outcomeText = outcome;
    slot.records.push_back(RecordLine(record));
  }
  if (!options_.record.empty()) {
    for (const std::string& record : slot.records) {
      recordLost_ = !AppendRecordLine(StationRecordLine(record, fields)) || recordLost_;
    }
  }
  slot.records.clear();
  bell_ = bell_ || end != AttemptEnd::Passed || options_.bellOnPass;
  Note(slot);
}

void Station::Key(char key) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (key == 'a' || key == ' ') {
    for (Slot& slot : slots_) slot.port.NextUnit();
  } else if (const int index = PortOfKey(key);
             index >= 0 && index < static_cast<int>(slots_.size())) {
    slots_[static_cast<size_t>(index)].port.NextUnit();
  }
  dirty_ = true;
}

// A stop signal reached every run already; a stop from the console is handed to each.
void Station::StopRuns(Clock::time_point now, bool signalled) {
  const std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  dirty_ = true;
  for (Slot& slot : slots_) {
    if (slot.child < 0 || slot.exiting || slot.stopSent) continue;
    if (!signalled) StopChild(slot.child);
    slot.stopSent = true;
    // A unit being written gets time to reach its next frame and say so.
    slot.killAt = now + 5 * StopGrace;
  }
}

bool Station::RunsLeft() {
  const std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = Clock::now();
  bool left = false;
  for (Slot& slot : slots_) {
    if (slot.child < 0) continue;
    left = true;
    if (!slot.exiting && now >= slot.killAt) {
      KillChild(slot.child);
      slot.killAt = now + 24h;
    }
  }
  return left;
}

void Station::Show(Clock::time_point now, bool force) {
  std::string text;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string clock = LocalClock();
    if (!terminal_) {
      for (const Event& event : events_) text += EventLine(clock, event.port, event.shift);
    } else if (dirty_ || force || now - lastDraw_ >= RedrawEvery) {
      DashboardFrame frame{name_, profile_, clock, shift_.Figures(now), {}, stopping_};
      for (const Slot& slot : slots_) frame.ports.push_back(slot.port.View());
      const ConsoleSize size = console_.Size();
      text = DashboardScreen(frame, size.width, size.height) + (bell_ ? Bell : "");
      lastDraw_ = now;
      dirty_ = false;
      bell_ = false;
    }
    events_.clear();
  }
  if (!text.empty() && !outLost_) outLost_ = !WriteWhole(out_, text);
}

int Station::Run() {
  WriteWhole(out_, ProfileText(variant_) + "station " + name_ + ": serving until Ctrl-C" +
                       (terminal_ ? " or q" : "") + "\n");
  CatchStopSignals();
  if (terminal_) {
    console_.Open();
    WriteWhole(out_, DashboardEnter());
  }
  Clock::time_point nextLook{};
  bool quit = false;
  while (!quit && !StopAsked()) {
    const Clock::time_point now = Clock::now();
    if (now >= nextLook) {
      Look(now);
      nextLook = now + LookEvery;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (Slot& slot : slots_) {
        if (slot.port.WantsAttempt(now)) StartAttempt(slot);
      }
    }
    Show(now, false);
    const char key = console_.ReadKey(KeyWaitMs);
    if (key == 'q' || key == 'Q') quit = true;
    if (key != 0) Key(key);
  }
  StopRuns(Clock::now(), !quit);
  while (RunsLeft()) {
    Show(Clock::now(), false);
    console_.ReadKey(KeyWaitMs);
  }
  for (Slot& slot : slots_) {
    if (slot.reader.joinable()) slot.reader.join();
  }
  Show(Clock::now(), true);
  if (terminal_) {
    console_.Close();
    WriteWhole(out_, DashboardLeave());
  }
  ReleaseStopSignals();
  ForgetChildren();
  WriteWhole(out_,
             "station " + name_ + " stopped: " + ShiftText(shift_.Figures(Clock::now())) + "\n");
  return recordLost_ ? 3 : 0;
}

}  // namespace

int RunStation(const std::string& program, WindowVariant variant, const CliOptions& options,
               std::ostream& out, std::ostream& err, bool terminal) {
  Station station(program, variant, options, out, terminal);
  const int status = station.Run();
  if (status != 0)
    err << program << ": the record of an attempt could not be written to " << options.record
        << '\n';
  return status;
}

std::string StationUsageText(const std::string& program) {
  return "Usage: " + program +
         " --station [--port PORT]... [--watch [FILTER]] [--station-name NAME]\n"
         "       [--record FILE] [--bell-on-pass]\n"
         "\n"
         "A production station: writes the firmware this build carries into every unit that is\n"
         "connected to its ports, one after the other on each port and on all ports at once,\n"
         "until it is stopped. It says at its start which build, version and images it carries,\n"
         "with their SHA-256; nothing on the command line changes what it writes.\n"
         "\n"
         "Options:\n"
         "  --port PORT        serve this port (COMn, a device path or usb:SERIAL); several times\n"
         "                     for several ports. A port that is not there waits for it.\n"
         "  --watch [FILTER]   also serve every port that appears while the station runs (a USB\n"
         "                     adapter plugged in is seen within a second): all of them, those\n"
         "                     of usb:VID:PID (as --list-ports shows the ids), or those whose\n"
         "                     name matches a pattern with * and ? (COM3*)\n"
         "  --station-name NAME the name in every record line (default: the host name)\n"
         "  --record FILE      append one JSON line per attempt on a unit (passed, failed,\n"
         "                     stopped, gone) with the station, the port, its USB adapter and\n"
         "                     the shift's counters at that moment\n"
         "  --bell-on-pass     ring the bell on a pass too, not only on a failure\n" +
         SessionOptionsUsage() +
         "\n"
         "States of a port:\n"
         "  waiting   no unit yet: the port calls the bootloader (the only time it sends\n"
         "            wake-up bytes)\n"
         "  writing   a unit answered: percentage, bar and bytes written\n"
         "  PASS      the unit is written. It is not written again while it stays: the port\n"
         "            waits until the unit is unplugged (its port goes away) or its key is\n"
         "            pressed\n"
         "  FAIL      the unit was not written: the outcome and a line saying what to check;\n"
         "            the bell rings. The port waits as after a pass\n"
         "  gone      the port is not there (adapter unplugged, device off); a unit being\n"
         "            written when it went counts as failed\n"
         "\n"
         "Keys (on a terminal):\n"
         "  1-9, b-p          the next unit is in on that port (the key left of its row)\n"
         "  a or space        the next unit is in on every port that passed or failed\n"
         "  q                 stop, as Ctrl-C does\n"
         "\n"
         "On a terminal the screen shows one row per port and the shift's counters (passed,\n"
         "failed, yield, units per hour); on a pipe or file one line per event. Ctrl-C, SIGTERM\n"
         "and SIGHUP stop every unit being written between two frames (a second one at once),\n"
         "then the station ends. Exit status: 0, 2 for a wrong command line or a record file\n"
         "that cannot be written, 3 when the record of an attempt could not be written.\n";
}
