// The command line of the CLI programs: --port PORT, --help and --version, parsed into what to
// do, with an error text instead of an exception for every mistake.
#pragma once

#include <string>

enum class CliAction { Run, Help, Version };

struct CliOptions {
  CliAction action = CliAction::Run;
  std::string port;   // as given; empty for the stored port
  std::string error;  // why the command line is not usable; empty when it is
};

CliOptions ParseCliOptions(int argc, const char* const* argv);

// The --help text of a program, for the window variant it runs (Updater, Upgrade or Loader).
std::string UsageText(const std::string& program, const std::string& windowName);
