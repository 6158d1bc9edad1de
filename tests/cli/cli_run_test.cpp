// The CLI program end to end in one process: its answers to the command line, a run against a
// device that never acknowledges, the stop signals, and how the outcome becomes the exit code.
#include "cli/cli_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "cli/outcome.h"
#include "engine/run_events.h"
#include "forms/headless/headless.h"
#include "images/region_table.h"
#include "settings/settings_store.h"
#include "tests/engine/fake_link.h"
#include "tests/ui/refusing_device.h"
#include "tests/ui/window_test.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/window_instances.h"

namespace {

using namespace std::chrono_literals;

// The signals, sent to the program after a while from a thread of their own: the command-line
// program processes no window messages a scheduled action could ride on.
std::thread SignalLater(std::vector<int> signals, std::chrono::milliseconds delay) {
  return std::thread([signals, delay] {
    std::this_thread::sleep_for(delay);
    for (int signal : signals) kill(getpid(), signal);
  });
}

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

// A device path is opened directly: the port folder has no link to it, and nothing is made in
// the temporary folder or pointed at by KESTREL_PORTS.
TEST_F(Cli, ADeviceThatNeverAcknowledgesFailsWithTheWindowsTexts) {
  const std::string temporary = portFolder + "/tmp";
  std::filesystem::create_directory(temporary);
  setenv("TMPDIR", temporary.c_str(), 1);
  RefusingDevice device(portFolder);
  device.ServeFromThread();
  std::filesystem::remove(portFolder + "/com1");
  EXPECT_EQ(Run({"--port", device.path.c_str()}), 1);
  unsetenv("TMPDIR");
  EXPECT_EQ(device.received, 100);
  EXPECT_EQ(out.str(),
            "title: Updater 2.7 - KST CB 02.07.01.05   [ Jul 19 2021 ]\n"
            "identity: KST CB 02.07.01.05\n"
            "port: COM1\n"
            "progress 0%\n"
            "message: Try 0\n"
            "message: Try 99\n"
            "message: Device not Found\n");
  EXPECT_EQ(getenv("KESTREL_PORTS"), portFolder);
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
  EXPECT_EQ(Form1, nullptr);
}

// A record that cannot be kept stops the run before the port is touched; a search that finds no
// device leaves no record.
TEST_F(Cli, TheRecordFileIsCheckedFirstAndGetsLinesOnlyForDevicesFound) {
  RefusingDevice device(portFolder);
  device.ServeFromThread();
  const std::string unwritable = portFolder + "/no-such-folder/run.jsonl";
  EXPECT_EQ(Run({"--port", "COM1", "--record", unwritable.c_str()}), 2);
  EXPECT_EQ(err.str().rfind("kestrel-updater-cli: cannot write the record file " + unwritable, 0),
            0u)
      << err.str();
  EXPECT_EQ(device.received, 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(Form1, nullptr);

  const std::string record = portFolder + "/run.jsonl";
  EXPECT_EQ(Run({"--port", "COM1", "--record", record.c_str()}), 1);
  EXPECT_EQ(device.received, 100);
  EXPECT_TRUE(std::filesystem::exists(record));
  EXPECT_EQ(std::filesystem::file_size(record), 0u);
}

// A stored port that names no port is an invalid port, also -1 and 65535 (which reads as -1),
// whose opening a search never tries.
TEST_F(Cli, AStoredPortThatNamesNoPortEndsWithInvalidPortCom) {
  for (const char* stored : {"-2", "-1", "65535"}) {
    WriteSetting("com", stored, 0);
    EXPECT_EQ(Run({}), 1) << stored;
    EXPECT_NE(out.str().find("status: Invalid Port Com\n"), std::string::npos) << stored << "\n"
                                                                               << out.str();
    out.str("");
  }
}

// Ctrl-C, SIGTERM and a closed terminal's SIGHUP each press the stop button.
TEST_F(Cli, StopSignalsPressTheStopButton) {
  RefusingDevice device(portFolder, true);
  device.ServeFromThread();
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const int received = device.received;
    std::thread stop = SignalLater({signal}, 200ms);
    EXPECT_EQ(Run({"--port", device.path.c_str()}), 1) << strsignal(signal);
    stop.join();
    EXPECT_NE(out.str().find("status:  User Abort !! \n"), std::string::npos) << out.str();
    EXPECT_LT(device.received - received, 100) << strsignal(signal);
    out.str("");
  }
}

// A second signal while the first stop is on its way ends the program at once, with that signal,
// and leaves nothing in the temporary folder.
TEST_F(Cli, ASecondStopSignalEndsAtOnceAndLeavesNothingBehind) {
  const std::string temporary = portFolder + "/tmp";
  std::filesystem::create_directory(temporary);
  setenv("TMPDIR", temporary.c_str(), 1);
  RefusingDevice device(portFolder, true);
  EXPECT_EXIT(
      {
        std::thread stop = SignalLater({SIGINT, SIGTERM}, 200ms);
        Run({"--port", device.path.c_str()});
        stop.join();
      },
      ::testing::KilledBySignal(SIGTERM), "");
  unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

// Success is the engine's outcome of the last run: a window that shows a success text after a
// run that failed does not make it a success. Every outcome, with the text it is shown with, and
// the words of the production line's table.
TEST_F(Cli, OnlyAWrittenDeviceWithNoImageLeftCountsAsSuccess) {
  struct Case {
    RunCode code;
    const char* text;
    bool multiDevice;
    int pending;
    bool succeeded;
    const char* words;
  };
  const Case cases[] = {
      {RunCode::Written, " Program Ok ", false, 0, true, "Program Ok"},
      {RunCode::Written, " Program Ok ", false, 2, true, "Program Ok"},
      {RunCode::Written, " Program Ok ", true, 0, true, "Program Ok"},
      {RunCode::Written, " Program Ok ", true, 1, false, "Program Ok"},
      {RunCode::Running, "", false, 0, false, "no outcome"},
      {RunCode::NoResponse, " not Response ", false, 0, false, "not Response"},
      {RunCode::UserAbort, " User Abort !! ", false, 0, false, "User Abort !!"},
      {RunCode::ChecksumError, " CHK Error !! ", false, 0, false, "CHK Error !!"},
      {RunCode::IncompatibleBootloader, " Incompatible Bootloader !! ", false, 0, false,
       "Incompatible Bootloader !!"},
      {RunCode::PortNotUsable, "", false, 0, false, "Invalid Port Com"},
      {RunCode::DeviceNotFound, "", false, 0, false, "Device not Found"},
      {RunCode::DeviceNotFound, "", true, 0, false, "Device not Found"},
      {RunCode::UnknownDevice, " Error !! ", false, 0, false, "Error !!"},
      {RunCode::NoImage, " No Hex inside !! ", false, 0, false, "No Hex inside !!"},
      {RunCode::ImageTooBig, " Hex too Big !! ", false, 0, false, "Hex too Big !!"},
      {RunCode::ImageTooBig, " Hex too Big !! ", true, 0, false, "Hex too Big !!"},
      {RunCode::ImageNotSuitable, "MOTOR-2 - Preparation 11", false, 0, false,
       "MOTOR-2 - Preparation 11"},
  };
  for (const Case& c : cases) {
    const RunResult result{c.code, c.text};
    EXPECT_EQ(RunSucceeded(result, c.multiDevice, c.pending), c.succeeded)
        << c.text << " (" << static_cast<int>(c.code) << ") multi " << c.multiDevice << " pending "
        << c.pending;
    EXPECT_EQ(OutcomeWords(result), c.words);
  }

  // The Updater's session over a scripted chip 66 that takes a plain 130-byte image.
  TForm1 updater;
  FakeLink link;
  link.identification = {0x56, 0x05, 66, 0x00, 0x00, 0x4B};
  uint8_t program[130] = {};
  uint8_t tail[4] = {};
  RegionTable images;
  images.Fill(0, 0, RegionDescriptor{tail, 4, program, 130, nullptr, 0, 1, 0, 0});
  updater.session.UseLink(link);
  updater.session.UseImages(images);
  ShowStatus(" Program Ok ", clGreen, 1);
  EXPECT_FALSE(RunSucceeded(updater.session)) << "a caption is no outcome";
  updater.session.Update();
  EXPECT_TRUE(RunSucceeded(updater.session));
  link.faults = {{Fault::Silent, 0}};
  link.frames = 0;
  updater.session.Update();
  EXPECT_EQ(updater.session.LastResult().code, RunCode::NoResponse);
  EXPECT_FALSE(RunSucceeded(updater.session));
}

}  // namespace
