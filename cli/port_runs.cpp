// The runs of several ports as child processes, their lines and their table.
#include "cli/port_runs.h"

#include <mutex>
#include <thread>

#include "cli/child_process.h"
#include "cli/options.h"
#include "cli/outcome.h"
#include "cli/port_summary.h"
#include "cli/stop_signals.h"
#include "cli/text_output.h"

namespace {

struct PortRun {
  std::string port;
  int child = -1;
  std::string report;  // what the run handed over on its report channel
};

// The lines of all ports go out through here, a whole line per write, so that no line of one port
// is cut by a line of another. A reader that went away loses the lines, not the runs.
struct LineOutput {
  std::mutex mutex;
  std::ostream* out;
};

void WriteLine(LineOutput& output, const std::string& line) {
  const std::lock_guard<std::mutex> lock(output.mutex);
  if (output.out && !WriteWhole(*output.out, line)) output.out = nullptr;
}

void ReadOutput(PortRun& run, LineOutput& output) {
  const std::string prefix = run.port + ": ";
  std::string pending;
  char buffer[4096];
  for (long got; (got = ReadChild(run.child, ChildPipe::Output, buffer, sizeof buffer)) > 0;) {
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      // A child whose output is in text mode ends its lines with CR LF; this program's own
      // output puts back what its platform ends a line with.
      const size_t length = end > 0 && pending[end - 1] == '\r' ? end - 1 : end;
      WriteLine(output, prefix + pending.substr(0, length) + '\n');
      pending.erase(0, end + 1);
    }
  }
  if (!pending.empty()) WriteLine(output, prefix + pending + '\n');
  for (long got; (got = ReadChild(run.child, ChildPipe::Report, buffer, sizeof buffer)) > 0;) {
    run.report.append(buffer, static_cast<size_t>(got));
  }
}

// The run's own summary, unless the process ended otherwise than by finishing its run.
PortSummary SummaryOf(const PortRun& run, const ChildExit& exit) {
  PortSummary summary;
  const bool reported = ReadSummaryLine(run.report, summary);
  if (!reported || !exit.exited) summary = PortSummary{};
  summary.port = run.port;
  if (!exit.exited) {
    summary.outcome = exit.text;
  } else if (!reported) {
    summary.outcome = "ended without a result (" + exit.text + ")";
  }
  if (summary.device.empty()) summary.device = "-";
  summary.succeeded =
      summary.succeeded && exit.exited && (exit.code == 0 || exit.code == RecordLostStatus);
  return summary;
}

}  // namespace

int RunPorts(const std::string& program, const std::vector<std::string>& ports,
             const std::vector<std::string>& passOn, std::ostream& out, std::ostream& err) {
  std::vector<PortRun> runs;
  CatchStopSignals();
  for (const std::string& port : ports) {
    std::vector<std::string> args{"--port", port};
    args.insert(args.end(), passOn.begin(), passOn.end());
    const long stopChannel = StopChannel();
    if (stopChannel >= 0) args.insert(args.end(), {StopChannelOption, std::to_string(stopChannel)});
    std::string error;
    PortRun run{port, StartChild(program, args, error), ""};
    if (run.child < 0) err << program << ": " << port << ": " << error << '\n';
    ForwardStopsTo(ChildProcessId(run.child));
    runs.push_back(run);
  }

  LineOutput output{{}, &out};
  std::vector<std::thread> readers;
  HoldStopSignals();
  for (PortRun& run : runs) {
    if (run.child >= 0) readers.emplace_back(ReadOutput, std::ref(run), std::ref(output));
  }
  LetStopSignalsThrough();
  for (std::thread& reader : readers) reader.join();

  std::vector<PortSummary> summaries;
  bool allSucceeded = true;
  bool recordLost = false;
  for (const PortRun& run : runs) {
    const ChildExit exit = WaitChild(run.child, StopForwardingTo);
    summaries.push_back(SummaryOf(run, exit));
    allSucceeded = allSucceeded && summaries.back().succeeded;
    recordLost = recordLost || (exit.exited && exit.code == RecordLostStatus);
  }
  ReleaseStopSignals();
  ForgetChildren();
  WriteLine(output, SummaryTable(summaries));
  if (!allSucceeded) return 1;
  return recordLost ? RecordLostStatus : 0;
}
