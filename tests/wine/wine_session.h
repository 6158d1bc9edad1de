// One test's Windows side: a private Wine prefix in the test's folder, the Windows programs of the
// build started in it with their output in a file and a time limit, and every Wine process of the
// prefix ended with the session.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/wine/wine_prefix.h"

struct ProgramRun {
  int status;          // the exit status, -1 when the time limit ended the program
  std::string output;  // stdout and stderr, line ends without the carriage return
};

// The built Windows program of that name (e.g. "kestrel-updater-cli.exe"), or empty.
std::string WindowsProgram(const std::string& name);

// The program's output file as lines end on Linux.
std::string ReadOutput(const std::string& path);

class WineSession {
 public:
  // The prefix goes to folder/prefix; `display` is the X display of the desktop programs (empty:
  // none, for the console programs).
  explicit WineSession(const std::string& folder, const std::string& display = "");
  ~WineSession();
  WineSession(const WineSession&) = delete;
  WineSession& operator=(const WineSession&) = delete;

  // Why the prefix cannot be used; empty when it can.
  const std::string& error() const { return error_; }
  const std::string& prefix() const { return prefix_; }

  // Leads these COM ports to pseudo-terminals, restarting the prefix's Wine if it runs.
  bool MapPorts(const std::vector<ComPort>& ports);

  // A program of the build tree under Wine, its output into `output`.
  pid_t Start(const std::string& program, const std::vector<std::string>& args,
              const std::string& output);
  ProgramRun Run(const std::string& program, const std::vector<std::string>& args,
                 const std::string& output,
                 std::chrono::milliseconds timeout = std::chrono::seconds(90));
  // One of Wine's own programs (reg, taskkill ...), its output in the session's folder.
  ProgramRun Tool(const std::vector<std::string>& args);

 private:
  std::vector<std::string> Environment() const;
  // Starts the prefix's wineserver and Wine's services once, their output in the session's folder.
  void Boot();

  std::string folder_;
  std::string prefix_;
  std::string display_;
  std::string error_;
  int toolRuns_ = 0;
  bool booted_ = false;
};
