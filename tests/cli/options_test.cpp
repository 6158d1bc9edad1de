// The CLI's command line.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CliOptions, CommandLines) {
  struct Case {
    std::vector<const char*> args;
    CliAction action;
    const char* port;
    const char* error;
  };
  const Case cases[] = {
      {{}, CliAction::Run, "", ""},
      {{"--port", "COM3"}, CliAction::Run, "COM3", ""},
      {{"--port=/dev/ttyUSB0"}, CliAction::Run, "/dev/ttyUSB0", ""},
      {{"--help"}, CliAction::Help, "", ""},
      {{"--port", "COM3", "--version"}, CliAction::Version, "COM3", ""},
      {{"--port"}, CliAction::Run, "", "--port needs a port (COMn or a device path)"},
      {{"--port="}, CliAction::Run, "", "--port needs a port (COMn or a device path)"},
      {{"--port", "COM1", "--port", "COM2"}, CliAction::Run, "COM1", "--port given twice"},
      {{"--verbose"}, CliAction::Run, "", "unknown option --verbose"},
      {{"COM3"}, CliAction::Run, "", "unexpected argument COM3"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"kestrel-updater-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CliOptions options = ParseCliOptions(static_cast<int>(argv.size()), argv.data());
    const std::string line = argv.size() > 1 ? argv[1] : "(none)";
    EXPECT_EQ(options.action, c.action) << line;
    EXPECT_EQ(options.port, c.port) << line;
    EXPECT_EQ(options.error, c.error) << line;
  }
}

}  // namespace
