// The CLI's command line.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ports = std::vector<std::string>;

TEST(CliOptions, CommandLines) {
  struct Case {
    std::vector<const char*> args;
    CliAction action;
    Ports ports;
    const char* record;
    const char* error;
  };
  const Case cases[] = {
      {{}, CliAction::Run, {}, "", ""},
      {{"--port", "COM3"}, CliAction::Run, {"COM3"}, "", ""},
      {{"--port=/dev/ttyUSB0"}, CliAction::Run, {"/dev/ttyUSB0"}, "", ""},
      {{"--port", "COM1", "--port=COM2", "--port", "COM9"},
       CliAction::Run,
       {"COM1", "COM2", "COM9"},
       "",
       ""},
      {{"--record", "run.jsonl", "--port", "COM1"}, CliAction::Run, {"COM1"}, "run.jsonl", ""},
      {{"--record=r.jsonl"}, CliAction::Run, {}, "r.jsonl", ""},
      {{"--list-ports"}, CliAction::ListPorts, {}, "", ""},
      {{"--help"}, CliAction::Help, {}, "", ""},
      {{"--port", "COM3", "--version"}, CliAction::Version, {"COM3"}, "", ""},
      {{"--port"}, CliAction::Run, {}, "", "--port needs a port (COMn or a device path)"},
      {{"--port="}, CliAction::Run, {}, "", "--port needs a port (COMn or a device path)"},
      {{"--record"}, CliAction::Run, {}, "", "--record needs a file"},
      {{"--record", "a", "--record", "b"}, CliAction::Run, {}, "b", "--record given twice"},
      {{"--report-channel", "x"}, CliAction::Run, {}, "", "--report-channel needs a number"},
      {{"--stop-channel", "-4"}, CliAction::Run, {}, "", "--stop-channel needs a number"},
      {{"--verbose"}, CliAction::Run, {}, "", "unknown option --verbose"},
      {{"COM3"}, CliAction::Run, {}, "", "unexpected argument COM3"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"kestrel-updater-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CliOptions options = ParseCliOptions(static_cast<int>(argv.size()), argv.data());
    const std::string line = argv.size() > 1 ? argv[1] : "(none)";
    EXPECT_EQ(options.action, c.action) << line;
    EXPECT_EQ(options.ports, c.ports) << line;
    EXPECT_EQ(options.record, c.record) << line;
    EXPECT_EQ(options.error, c.error) << line;
  }
  const char* child[] = {"kestrel-updater-cli", "--port", "COM2", "--report-channel", "3",
                         "--stop-channel",      "1084"};
  const CliOptions childOptions = ParseCliOptions(7, child);
  EXPECT_EQ(childOptions.reportChannel, 3);
  EXPECT_EQ(childOptions.stopChannel, 1084);
  EXPECT_EQ(ParseCliOptions(5, child).stopChannel, -1);
}

// The session options of every program: over the options the program starts from, handed on as
// given to every port's run.
TEST(CliOptions, SessionOptions) {
  struct Case {
    std::vector<const char*> args;
    int maxSends;
    int framePause;
    const char* error;
  };
  const Case cases[] = {
      {{}, 7, 0, ""},
      {{"--frame-pause", "30"}, 7, 30, ""},
      {{"--max-sends", "2", "--frame-pause", "0"}, 2, 0, ""},
      {{"--frame-pause"}, 7, 0, "--frame-pause needs a value"},
      {{"--frame-pause", "-1"}, 7, 0, "--frame-pause takes 0 to 10000, not -1"},
      {{"--frame-pause", "5ms"}, 7, 0, "--frame-pause takes 0 to 10000, not 5ms"},
      {{"--max-sends", "0"}, 7, 0, "--max-sends takes 1 to 100, not 0"},
  };
  SessionOptions start;
  start.maxSends = 7;
  for (const Case& c : cases) {
    std::vector<const char*> argv{"kestrel-updater-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CliOptions options = ParseCliOptions(static_cast<int>(argv.size()), argv.data(), start);
    const std::string line = argv.size() > 1 ? argv[1] : "(none)";
    EXPECT_EQ(options.error, c.error) << line;
    if (!options.error.empty()) continue;
    EXPECT_EQ(options.session.maxSends, c.maxSends) << line;
    EXPECT_EQ(options.session.framePause, c.framePause) << line;
    EXPECT_EQ(options.sessionArgs, std::vector<std::string>(c.args.begin(), c.args.end())) << line;
  }
}

}  // namespace
