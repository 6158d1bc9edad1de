// The command line of the CLI programs: --port PORT (once or once per port), --record FILE,
// --list-ports, --help and --version, parsed into what to do, with an error text instead of an
// exception for every mistake.
#pragma once

#include <string>
#include <vector>

enum class CliAction { Run, Help, Version, ListPorts };

struct CliOptions {
  CliAction action = CliAction::Run;
  std::vector<std::string> ports;  // as given, in order; empty for the stored port
  std::string record;              // the file that gets a JSON line per device; empty for none
  // Where a per-port run hands its figures to the program that started it; -1 for none.
  long reportChannel = -1;
  // Where a per-port run learns of the stops of the program that started it, on a platform whose
  // stops do not reach it otherwise; -1 for none.
  long stopChannel = -1;
  std::string error;  // why the command line is not usable; empty when it is
};

CliOptions ParseCliOptions(int argc, const char* const* argv);

// The options that hand a per-port run its channels; not for operators.
constexpr const char* ReportChannelOption = "--report-channel";
constexpr const char* StopChannelOption = "--stop-channel";

// The --help text of a program, for the window variant it runs (Updater, Upgrade or Loader).
std::string UsageText(const std::string& program, const std::string& windowName);
