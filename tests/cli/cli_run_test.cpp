// The CLI program end to end in one process: its answers to the command line, a run against a
// device that never acknowledges, the stop signals, and how the outcome becomes the exit code.
#include "cli/cli_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "cli/outcome.h"
#include "engine/programming_run.h"
#include "forms/headless/headless.h"
#include "images/region_table.h"
#include "tests/ui/refusing_device.h"
#include "tests/ui/window_test.h"
#include "ui/loader_window.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/windows.h"

namespace {

class Cli : public WindowTest {
 protected:
  int Run(std::vector<const char*> args) {
    args.insert(args.begin(), "kestrel-updater-cli");
    return RunCli(static_cast<int>(args.size()), args.data(), out, err, false);
  }
  std::ostringstream out, err;
};

TEST_F(Cli, HelpAndVersionAnswerWithoutAnUpdate) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out.str().find("Usage: kestrel-updater-cli [--port PORT]"), std::string::npos);
  EXPECT_NE(out.str().find("the Updater window"), std::string::npos);
  out.str("");
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out.str(), "Updater 2.7 - KST CB 02.07.01.05   [ Jul 19 2021 ]\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(Form1, nullptr);
}

TEST_F(Cli, ACommandLineThatCannotBeUsedExitsWith2) {
  EXPECT_EQ(Run({"--speed", "9600"}), 2);
  EXPECT_EQ(err.str(),
            "kestrel-updater-cli: unknown option --speed\nTry 'kestrel-updater-cli --help'.\n");
  err.str("");
  EXPECT_EQ(Run({"--port", "COM0"}), 2);
  EXPECT_EQ(err.str(), "kestrel-updater-cli: no such port: COM0 (COM1 to COM257)\n");
  EXPECT_EQ(out.str(), "");
}

TEST_F(Cli, ADeviceThatNeverAcknowledgesFailsWithTheWindowsTexts) {
  RefusingDevice device(portFolder);
  EXPECT_EQ(Run({"--port", device.path.c_str()}), 1);
  EXPECT_EQ(device.received, 100);
  EXPECT_EQ(out.str(),
            "title: Updater 2.7 - KST CB 02.07.01.05   [ Jul 19 2021 ]\n"
            "identity: KST CB 02.07.01.05\n"
            "port: COM1\n"
            "progress 0%\n"
            "message: Try 0\n"
            "message: Try 99\n"
            "message: Device not Found\n");
  EXPECT_FALSE(std::filesystem::exists(getenv("KESTREL_PORTS"))) << "the private folder is gone";
  EXPECT_EQ(Form1, nullptr);
}

// Ctrl-C, SIGTERM and a closed terminal's SIGHUP each press the stop button, and the private port
// folder of a device path goes with the run.
TEST_F(Cli, StopSignalsPressTheStopButton) {
  RefusingDevice device(portFolder, true);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const int received = device.received;
    ScheduleAction([signal] { raise(signal); }, 10);
    EXPECT_EQ(Run({"--port", device.path.c_str()}), 1) << strsignal(signal);
    EXPECT_NE(out.str().find("status:  User Abort !! \n"), std::string::npos) << out.str();
    EXPECT_LT(device.received - received, 100) << strsignal(signal);
    EXPECT_FALSE(std::filesystem::exists(getenv("KESTREL_PORTS"))) << strsignal(signal);
    out.str("");
  }
}

// A second signal while the first stop is on its way ends the program at once, with that signal,
// and still removes the private port folder from the temporary folder.
TEST_F(Cli, ASecondStopSignalEndsAtOnceAndLeavesNothingBehind) {
  const std::string temporary = portFolder + "/tmp";
  std::filesystem::create_directory(temporary);
  setenv("TMPDIR", temporary.c_str(), 1);
  RefusingDevice device(portFolder, true);
  ScheduleAction(
      [] {
        raise(SIGINT);
        raise(SIGTERM);
      },
      10);
  EXPECT_EXIT(Run({"--port", device.path.c_str()}), ::testing::KilledBySignal(SIGTERM), "");
  unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

TEST_F(Cli, OnlyTheSuccessTextOfTheActiveWindowCountsAsSuccess) {
  {
    TForm1 updater;
    EXPECT_FALSE(RunSucceeded());
    ShowStatus(" Program Ok ", clGreen, 1);
    EXPECT_TRUE(RunSucceeded());
    updater.Label2.Hide();
    EXPECT_FALSE(RunSucceeded());
  }
  {
    TForm6 loader;
    TForm1 updater;
    ShowStatus(" Program Ok ", clGreen, 1);
    EXPECT_FALSE(RunSucceeded());
    ShowProgress("Successfully updated", clGreen);
    EXPECT_TRUE(RunSucceeded());
  }
  {
    TForm5 upgrade;
    upgrade.StatusBar1.SetPanelText(1, "Program OK");
    MultiDeviceMode = 1;
    PendingImageCount = 1;
    EXPECT_FALSE(RunSucceeded()) << "an image is still to be written";
    PendingImageCount = 0;
    EXPECT_TRUE(RunSucceeded());
  }
  EXPECT_FALSE(RunSucceeded());
}

}  // namespace
