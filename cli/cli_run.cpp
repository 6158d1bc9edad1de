// The CLI's course: options, port, session, one update, outcome.
#include "cli/cli_run.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "app/identity.h"
#include "app/session_setup.h"
#include "cli/child_process.h"
#include "cli/latency_hint.h"
#include "cli/line_figures.h"
#include "cli/measured_link.h"
#include "cli/options.h"
#include "cli/outcome.h"
#include "cli/port_choice.h"
#include "cli/port_list.h"
#include "cli/port_runs.h"
#include "cli/port_summary.h"
#include "cli/record_file.h"
#include "cli/run_figures.h"
#include "cli/screen_log.h"
#include "cli/station_child.h"
#include "cli/station_run.h"
#include "cli/stop_signals.h"
#include "cli/text_output.h"
#include "engine/port_link.h"
#include "engine/update_session.h"
#include "images/region_table.h"
#include "present/event_fan.h"
#include "present/run_presenter.h"
#include "present/run_texts.h"
#include "serial/port_adapter.h"
#include "serial/port_open.h"
#include "serial/port_table.h"
#include "settings/settings_store.h"

namespace {

const char* WindowName(WindowVariant variant) {
  switch (variant) {
    case WindowVariant::Upgrade:
      return "Upgrade";
    case WindowVariant::Loader:
      return "Loader";
    default:
      return "Updater";
  }
}

// The presenter's texts as the screen log's lines.
class LogScreen : public TextScreen {
 public:
  void Show(Place place, const std::string& text) override { LogText(PlaceName(place), text); }
  void Hide(Place place) override { ForgetPlace(PlaceName(place)); }
  void Progress(int percent) override { LogProgress(percent); }
};

// Ctrl-C and its kin press the stop button. A stop asked for while the button cannot be pressed
// waits for the next chance; the waits process messages every 5 ms, so a stop is taken there,
// between two frames, never inside one.
class StopButton : public RunEvents {
 public:
  StopButton(UpdateSession& session, RunPresenter& presenter)
      : session_(session), presenter_(presenter) {}

  void ProcessMessages() override {
    if (!StopAsked() || !presenter_.Stoppable()) return;
    presenter_.Stopped();
    session_.RequestStop();
    TakeStopRequest();
  }

 private:
  UpdateSession& session_;
  RunPresenter& presenter_;
};

// The port of one run: the stored port of the variant, or the one of --port, which replaces it as
// a choice in the port dialog would. A device path is opened as that port.
struct RunPort {
  RunPort(WindowVariant variant, const PortChoice* choice) {
    UseStoredPort(variant, device, ReadSetting("com", PortSettingKey(variant)));
    if (choice == nullptr) return;
    if (!choice->device.empty()) ports.UsePortDevice(choice->index, choice->device);
    device.configured = choice->index;
    device.opened = -1;
  }

  SerialPorts ports;
  DevicePort device{ports};
  PortLink link{device};
};

// "18F26k80, CAN-NODE, bootloader 9", built without the string sums that GCC 12 warns of in the
// Windows build.
std::string DeviceText(const DeviceRecord& record) {
  std::string text = record.chip;
  if (text.empty()) text.append("chip ").append(std::to_string(record.chipCode));
  text.append(", ").append(record.board).append(", bootloader ");
  return text.append(std::to_string(record.bootloaderVersion));
}

// What the run tells the program that started it for one port of several.
PortSummary SummaryOfRun(bool succeeded, const std::string& failure, const RunResult& outcome,
                         const RunFigures& figures, const MeasuredLink& line) {
  PortSummary summary;
  summary.device.assign(1, '-');
  for (const DeviceRecord& record : figures.Records()) {
    summary.device = DeviceText(record);
    summary.bytes += record.programBytes + record.eepromBytes;
    summary.resends += record.resends;
  }
  summary.outcome = failure.empty() ? OutcomeWords(outcome) : failure;
  summary.seconds = figures.SecondsSinceStart();
  summary.succeeded = succeeded;
  AddPortFigures(summary, figures.Records(), line.AnswerTimes());
  return summary;
}

// Every found device's record goes out as its run ends; a record that cannot be written is said
// and noted in lost, and the run goes on: the device's own outcome stands.
DeviceEnded RecordWriter(const std::string& program, const std::string& record, std::ostream& err,
                         bool& lost) {
  if (record.empty()) return nullptr;
  return [program, record, &err, &lost](const DeviceRecord& device) {
    if (!AppendRecordLine(RecordLine(device))) {
      lost = true;
      err << program << ": the record of a device could not be written to " << record << '\n';
    }
  };
}

// Once at the end of the run, after every text.
void ShowLatencyHint(const MeasuredLink& line, const DevicePort& port, std::ostream& out) {
  const std::string hint =
      LatencyHint(line.AnswerTimes(), port.baudRate, LatencyCure(port.Ports(), port.configured));
  if (hint.empty()) return;
  std::string text = "hint: ";
  text += hint;
  text += '\n';
  WriteWhole(out, text);
}

// One press of the start button: the production line's images are counted first.
void Update(WindowVariant variant, UpdateSession& session, PendingImages& pending,
            RunPresenter& presenter) {
  presenter.Start(variant == WindowVariant::Upgrade ? pending.MarkAll(session.Images()) : 0);
  session.Update();
}

int RunOnePort(const std::string& program, WindowVariant variant, const CliOptions& options,
               const RegionTable& images, std::ostream& out, std::ostream& err, bool terminal) {
  CatchStopSignals();
  TakeStopsFrom(options.stopChannel);
  PortChoice choice;
  if (!options.ports.empty()) {
    choice = ChoosePort(options.ports.front());
    if (!choice.error.empty()) {
      ReleaseStopSignals();
      err << program << ": " << choice.error << '\n';
      return 2;
    }
  }

  RunPort port(variant, options.ports.empty() ? nullptr : &choice);
  MeasuredLink line(port.link);
  const SessionOptions& sessionOptions = options.session;
  LogScreen screen;
  const std::unique_ptr<RunPresenter> presenter =
      RunPresenter::For(variant, screen, port.device.configured, sessionOptions);
  EventFan events;
  PendingImages pending;
  UpdateSession session(line, events, images, sessionOptions, &pending);
  presenter->Follow(session);
  bool recordLost = false;
  // A station's attempt hands its records and its course to the station, which keeps the file.
  StationReporter reporter(session, out);
  RunFigures figures(session, port.device,
                     options.stationChild ? reporter.RecordSender()
                                          : RecordWriter(program, options.record, err, recordLost),
                     &line);
  StopButton stop(session, *presenter);
  if (options.stationChild) events.Add(reporter);
  events.Add(figures);
  events.Add(*presenter);
  events.Add(stop);
  port.device.SetFailureSink(
      [&presenter](const PortFailure&) { presenter->ShowOutcome(RunText::InvalidPort); });

  StartScreenLog(out, terminal);
  presenter->Open(!options.ports.empty() || port.device.opened >= 0);
  std::string failure;
  try {
    Update(variant, session, pending, *presenter);
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "the update ended with an unknown error";
  }
  // A search opens the port afresh by marking it as opened at index -1, so a stored port that
  // reads as -1 (or as 65535, which wraps to it) is never tried and a window says nothing. Here
  // the run's only output is its texts: it shows the failure as for any other unusable port.
  const RunResult& outcome = session.LastResult();
  if (failure.empty() && outcome.code == RunCode::PortNotUsable && port.device.configured == -1) {
    presenter->ShowOutcome(OutcomeWords(outcome));
  }
  const bool succeeded = failure.empty() && RunSucceeded(session);
  FinishScreenLog();
  if (options.stationChild) {
    reporter.Ended(succeeded, failure.empty() ? OutcomeWords(outcome) : failure);
  }
  if (!failure.empty()) err << program << ": " << failure << '\n';
  const std::string cause = FailureCause(outcome, session.Device());
  if (!cause.empty()) err << program << ": " << cause << '\n';
  ShowLatencyHint(line, port.device, out);
  if (options.reportChannel >= 0) {
    WriteToParent(options.reportChannel,
                  SummaryLine(SummaryOfRun(succeeded, failure, outcome, figures, line)));
  }
  port.device.CloseOpenedPort();
  ReleaseStopSignals();
  if (!succeeded) return 1;
  return recordLost ? RecordLostStatus : 0;
}

// Two ports that are one would have the second run fail on a port the first holds.
std::string PortsError(const std::vector<std::string>& ports) {
  std::vector<PortChoice> chosen;
  for (const std::string& text : ports) {
    const PortChoice port = ChoosePort(text);
    if (!port.error.empty()) return port.error;
    for (const PortChoice& other : chosen) {
      const bool same = port.device.empty() ? other.device.empty() && other.index == port.index
                                            : other.device == port.device;
      if (same) return "port given twice: " + text;
    }
    chosen.push_back(port);
  }
  return "";
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal) {
  const std::string program =
      argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "kestrel-cli";
  const WindowVariant variant = ChooseWindowVariant();
  const CliOptions options = ParseCliOptions(argc, argv, VariantSessionOptions(variant));
  if (!options.error.empty()) {
    err << program << ": " << options.error << "\nTry '" << program << " --help'.\n";
    return 2;
  }
  if (options.action == CliAction::Help) {
    out << (options.station ? StationUsageText(program) : UsageText(program, WindowName(variant)));
    return 0;
  }
  if (options.action == CliAction::Version) {
    out << WindowTitle(variant) << '\n';
    return 0;
  }
  if (options.action == CliAction::ListPorts) return ListPorts(out, err);

  const std::string portsError = options.ports.size() > 1 ? PortsError(options.ports) : "";
  if (!portsError.empty()) {
    err << program << ": " << portsError << '\n';
    return 2;
  }
  // A record that cannot be kept stops the run before any device is touched.
  if (!options.record.empty()) {
    const std::string error = OpenRecordFile(options.record);
    if (!error.empty()) {
      err << program << ": " << error << '\n';
      return 2;
    }
  }
  int status = 0;
  if (options.station) {
    status = RunStation(argc > 0 ? argv[0] : program, variant, options, out, err, terminal);
  } else if (options.ports.size() > 1) {
    std::vector<std::string> passOn = options.sessionArgs;
    if (!options.record.empty()) passOn.insert(passOn.begin(), {"--record", options.record});
    status = RunPorts(argc > 0 ? argv[0] : program, options.ports, passOn, out, err);
  } else {
    const RegionTable images = BuildRegionTable();
    status = RunOnePort(program, variant, options, images, out, err, terminal);
  }
  CloseRecordFile();
  return status;
}
