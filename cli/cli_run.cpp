// The CLI's course: options, port, windows, one update, outcome.
#include "cli/cli_run.h"

#include <exception>
#include <filesystem>
#include <string>

#include "app/identity.h"
#include "app/startup.h"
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
#include "cli/stop_signals.h"
#include "cli/text_output.h"
#include "cli/window_texts.h"
#include "engine/link.h"
#include "engine/update_session.h"
#include "forms/headless/headless.h"
#include "serial/port_adapter.h"
#include "ui/loader_window.h"
#include "ui/program_engine.h"
#include "ui/program_port.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/window_instances.h"
#include "ui/window_ports.h"

namespace {

struct MainWindow {
  TForm* form;
  TButton* update;
  TButton* stop;
  UpdateSession* session;
};

MainWindow FindMainWindow() {
  if (Form6) return {Form6, &Form6->Button1, &Form6->Button2, &Form6->session};
  if (Form5) return {Form5, &Form5->Button1, &Form5->Button2, &Form5->session};
  if (Form1) return {Form1, &Form1->Button1, &Form1->Button2, &Form1->session};
  return {nullptr, nullptr, nullptr, nullptr};
}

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

std::string VersionText(WindowVariant variant) {
  switch (variant) {
    case WindowVariant::Upgrade:
      return UpgradeTitle();
    case WindowVariant::Loader:
      return LoaderTitle();
    default:
      return UpdaterTitle();
  }
}

// The port of --port replaces the one the window read at start, as a choice in the port dialog
// would; the window shows it as it shows a new choice. A device path is opened as that port.
void UsePort(const PortChoice& port) {
  ProgramPort& program = TheProgramPort();
  if (!port.device.empty()) program.ports.UsePortDevice(port.index, port.device);
  program.device.configured = port.index;
  program.device.opened = -1;
  if (Form6) {
    Form6->clearLabel();
  } else if (Form5) {
    ShowPortPanel(Form5->StatusBar1);
  } else if (Form1) {
    ShowPortPanel(Form1->StatusBar1);
  }
}

// A stop asked for while the stop button cannot be pressed waits for the next chance. The waits
// process messages every 5 ms, so a stop is taken there, between two frames, never inside one.
void PressStopWhenAsked() {
  if (StopAsked() && (Form6 || Form5 || Form1) && PressButton(*FindMainWindow().stop)) {
    TakeStopRequest();
  }
}

// A search opens the port afresh by marking it as opened at index -1, so a stored port that
// reads as -1 (or as 65535, which wraps to it) is never tried and a window says nothing. Here the
// run's only output is its texts: it shows the failure as for any other port that cannot be used.
void ShowUntriedPort(const UpdateSession& session) {
  const RunResult& result = session.LastResult();
  if (result.code == RunCode::PortNotUsable && TheProgramPort().device.configured == -1) {
    ShowStatus(OutcomeWords(result).c_str(), clRed, 0);
  }
}

// The window's session writes through the measuring link, and the run's figures are counted
// between it and the window's events.
bool RunUpdate(WindowVariant variant, const PortChoice* port, std::ostream& out, bool terminal,
               MeasuredLink& line) {
  CreateWindows(variant);
  const MainWindow main = FindMainWindow();
  main.session->UseLink(line);
  TapRunEvents(*main.session);
  if (port) UsePort(*port);
  main.form->Show();
  StartScreenLog(out, terminal);
  WatchWindow(*main.form);
  PressButton(*main.update);
  ShowUntriedPort(*main.session);
  return RunSucceeded(*main.session);
}

// The outcome of the run, for the summary: none when the window could not be made.
RunResult LastOutcome() {
  const MainWindow main = FindMainWindow();
  return main.session != nullptr ? main.session->LastResult() : RunResult{};
}

// "18F26k80, CAN-NODE, bootloader 9", built without the string sums that GCC 12 warns of in the
// Windows build.
std::string DeviceText(const DeviceRecord& record) {
  std::string text = record.chip;
  if (text.empty()) text.append("chip ").append(std::to_string(record.chipCode));
  text.append(", ").append(record.board).append(", bootloader ");
  return text.append(std::to_string(record.bootloaderVersion));
}

// What the run tells the program that started it for one port of several.
PortSummary SummaryOfRun(bool succeeded, const std::string& failure, const MeasuredLink& line) {
  PortSummary summary;
  summary.device.assign(1, '-');
  for (const DeviceRecord& record : DeviceRecords()) {
    summary.device = DeviceText(record);
    summary.bytes += record.programBytes + record.eepromBytes;
    summary.resends += record.resends;
  }
  summary.outcome = failure.empty() ? OutcomeWords(LastOutcome()) : failure;
  summary.seconds = SecondsSinceStart();
  summary.succeeded = succeeded;
  AddPortFigures(summary, DeviceRecords(), line.AnswerTimes());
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

// Once at the end of the run, after every text of the window.
void ShowLatencyHint(const MeasuredLink& line, std::ostream& out) {
  const DevicePort& port = TheProgramPort().device;
  const std::string hint =
      LatencyHint(line.AnswerTimes(), port.baudRate, LatencyCure(port.Ports(), port.configured));
  if (hint.empty()) return;
  std::string text = "hint: ";
  text += hint;
  text += '\n';
  WriteWhole(out, text);
}

int RunOnePort(const std::string& program, WindowVariant variant, const CliOptions& options,
               std::ostream& out, std::ostream& err, bool terminal) {
  CatchStopSignals();
  TakeStopsFrom(options.stopChannel);
  PortChoice port;
  if (!options.ports.empty()) {
    port = ChoosePort(options.ports.front());
    if (!port.error.empty()) {
      ReleaseStopSignals();
      err << program << ": " << port.error << '\n';
      return 2;
    }
  }

  bool recordLost = false;
  // Each run has a port table of its own, given back when the run ends.
  ProgramPort& runPort = NewProgramPort();
  MeasuredLink line(runPort.link);
  StartRunFigures(RecordWriter(program, options.record, err, recordLost), &line);
  const int stopHook = AddMessageHook(PressStopWhenAsked);
  bool succeeded = false;
  std::string failure;
  try {
    succeeded = RunUpdate(variant, options.ports.empty() ? nullptr : &port, out, terminal, line);
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "the update ended with an unknown error";
  }
  RemoveMessageHook(stopHook);
  StopRunFigures();
  StopWatchingWindow();
  FinishScreenLog();
  if (!failure.empty()) err << program << ": " << failure << '\n';
  if (const UpdateSession* session = FindMainWindow().session) {
    const std::string cause = FailureCause(session->LastResult(), session->Device());
    if (!cause.empty()) err << program << ": " << cause << '\n';
  }
  ShowLatencyHint(line, out);
  if (options.reportChannel >= 0) {
    WriteToParent(options.reportChannel, SummaryLine(SummaryOfRun(succeeded, failure, line)));
  }
  CloseOpenedPort();
  DestroyWindows();
  EndProgramPort();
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
  const CliOptions options = ParseCliOptions(argc, argv);
  if (!options.error.empty()) {
    err << program << ": " << options.error << "\nTry '" << program << " --help'.\n";
    return 2;
  }
  if (options.action == CliAction::Help) {
    out << UsageText(program, WindowName(variant));
    return 0;
  }
  if (options.action == CliAction::Version) {
    out << VersionText(variant) << '\n';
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
  const int status =
      options.ports.size() > 1
          ? RunPorts(argc > 0 ? argv[0] : program, options.ports, options.record, out, err)
          : RunOnePort(program, variant, options, out, err, terminal);
  CloseRecordFile();
  return status;
}
