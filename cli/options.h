// The command line of the CLI programs: --port PORT (once or once per port), --record FILE,
// --list-ports, --station with its options, --help and --version, parsed into what to do, with an
// error text instead of an exception for every mistake.
#pragma once

#include <string>
#include <vector>

#include "engine/update_session.h"

enum class CliAction { Run, Help, Version, ListPorts };

struct CliOptions {
  CliAction action = CliAction::Run;
  std::vector<std::string> ports;  // as given, in order; empty for the stored port
  std::string record;              // the file that gets a JSON line per device; empty for none
  // The session options given (--max-sends N ...), as given, for the runs of every port, and the
  // session's options with them.
  std::vector<std::string> sessionArgs;
  SessionOptions session;
  // Where a per-port run hands its figures to the program that started it; -1 for none.
  long reportChannel = -1;
  // Where a per-port run learns of the stops of the program that started it, on a platform whose
  // stops do not reach it otherwise; -1 for none.
  long stopChannel = -1;
  // A station: serves its ports until stopped (--station, --watch [FILTER], --station-name,
  // --bell-on-pass).
  bool station = false;
  bool watch = false;
  std::string watchFilter;  // usb:VID:PID or a name pattern; empty for every port
  std::string stationName;  // empty for the host name
  bool bellOnPass = false;
  // A run started by a station for one attempt on one port: machine lines on its output.
  bool stationChild = false;
  std::string error;  // why the command line is not usable; empty when it is
};

// `session`: the options the session options of the command line are given over.
CliOptions ParseCliOptions(int argc, const char* const* argv, const SessionOptions& session = {});

// The options that hand a per-port run its channels; not for operators.
constexpr const char* ReportChannelOption = "--report-channel";
constexpr const char* StopChannelOption = "--stop-channel";
constexpr const char* StationChildOption = "--station-child";

// The --help text of a program, for the window variant it runs (Updater, Upgrade or Loader).
std::string UsageText(const std::string& program, const std::string& windowName);
