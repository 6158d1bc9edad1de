// An update in progress in a main window: its start button does nothing until the run has ended,
// closing the window asks first and stops at a frame boundary, a session end is refused, and the
// Upgrade window's image counter keeps its place after a stop or a failure.
#include "ui/window_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "forms/application.h"
#include "forms/headless/headless.h"
#include "settings/settings_store.h"
#include "tests/ui/main_windows.h"
#include "tests/ui/pty_device.h"
#include "tests/ui/refusing_device.h"
#include "tests/ui/test_config.h"
#include "tests/ui/window_test.h"
#include "ui/program_port.h"
#include "ui/upgrade_window.h"

namespace {

class RunInProgress : public WindowTest, public ::testing::WithParamInterface<WindowCase> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window = GetParam().create();
    window.form->Show();
  }
  void TearDown() override {
    window.form.reset();
    WindowTest::TearDown();
  }

  // Runs the action once, in the first message processing after the device took a frame.
  void OnceWriting(const AcknowledgingDevice& device, std::function<void()> action) {
    AddMessageHook([this, &device, action] {
      if (acted || device.frames == 0) return;
      acted = true;
      action();
    });
  }

  MainWindow window;
  bool acted = false;
};

// Right after a stop the window shows its idle look while the run still has to reach its next
// wait: a start then would run a second update inside the first and take the stop request.
TEST_P(RunInProgress, StartDoesNothingUntilTheRunHasEnded) {
  RefusingDevice device(portFolder, true);
  ScheduleAction(
      [this] {
        EXPECT_EQ(window.form->activeControl, window.stop) << "the keyboard can stop the run";
        ASSERT_TRUE(PressButton(*window.stop));
        EXPECT_FALSE(window.update->enabled);
        EXPECT_FALSE(PressButton(*window.update));
        window.update->Click();  // as a shortcut key would
      },
      30);
  ASSERT_TRUE(PressButton(*window.update));
  EXPECT_LT(device.received, 10) << "the stop ended the run";
  EXPECT_EQ(window.outcome(), " User Abort !! ");
  EXPECT_TRUE(CanOperate(*window.update));
  EXPECT_EQ(window.form->activeControl, window.update);
}

TEST_P(RunInProgress, ClosingMidWriteAsksAndNoGoesOnWriting) {
  CarryImage(0);
  AcknowledgingDevice device(portFolder, {66});
  AnswerMessageBoxes(MessageAnswerNo);
  OnceWriting(device, [this] { window.form->Close(); });
  ASSERT_TRUE(PressButton(*window.update));
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].text,
            "An update is running. Stopping now leaves the device without a complete firmware. "
            "Stop the update and close?");
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, window.form->caption);
  EXPECT_EQ(RecordedMessageBoxes()[0].flags,
            MessageBoxYesNo | MessageBoxIconWarning | MessageBoxSecondDefault);
  EXPECT_EQ(device.frames, 4);
  EXPECT_EQ(window.outcome(), GetParam().success);
  EXPECT_TRUE(window.form->visible);
}

TEST_P(RunInProgress, ClosingMidWriteWithYesStopsAtAFrameAndThenCloses) {
  CarryImage(0);
  AcknowledgingDevice device(portFolder, {66});
  AnswerMessageBoxes(MessageAnswerYes);
  bool closedMidRun = false;
  OnceWriting(device, [&] {
    window.form->Close();
    window.form->Close();  // asked again while stopping: no second question
    closedMidRun = !window.form->visible;
  });
  ASSERT_TRUE(PressButton(*window.update));
  EXPECT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_FALSE(closedMidRun) << "the window waits for the run to end";
  EXPECT_LT(device.frames, 4);
  EXPECT_EQ(window.outcome(), " User Abort !! ");
  EXPECT_FALSE(window.form->visible);
  EXPECT_EQ(TheProgramPort().ports.Record(0).isOpen, 0) << "closing closed the port";
}

// The close question leaves the run going: the device takes frames while the operator reads it,
// and the yes given then stops the run at a frame boundary and closes the window.
TEST_P(RunInProgress, TheRunGoesOnWhileTheCloseQuestionIsOpen) {
  CarryImage(0);
  AcknowledgingDevice device(portFolder, {66});
  HoldMessageBoxes();
  int framesWhenAsked = -1;
  int framesWhenAnswered = -1;
  OnceWriting(device, [&] {
    framesWhenAsked = device.frames;
    window.form->Close();
    EXPECT_EQ(OpenMessageBoxes(), 1);
  });
  AddMessageHook([&] {
    if (framesWhenAsked < 0 || framesWhenAnswered >= 0 || device.frames == framesWhenAsked) return;
    framesWhenAnswered = device.frames;
    AnswerHeldMessageBoxes(MessageAnswerYes);
  });
  ASSERT_TRUE(PressButton(*window.update));
  EXPECT_GT(framesWhenAnswered, framesWhenAsked) << "frames went on while the question was open";
  EXPECT_LT(device.frames, 4);
  EXPECT_EQ(window.outcome(), " User Abort !! ");
  EXPECT_FALSE(window.form->visible);
  EXPECT_EQ(RecordedMessageBoxes().size(), 1u);
}

TEST_P(RunInProgress, TheSessionMayEndOnlyBetweenRunsAndKeepsThePortChoice) {
  RefusingDevice device(portFolder, true);
  EXPECT_EQ(window.form->SessionEndBlock(), "");
  std::string block;
  ScheduleAction([&] { block = window.form->SessionEndBlock(); }, 5);
  ScheduleAction([this] { PressButton(*window.stop); }, 6);
  ASSERT_TRUE(PressButton(*window.update));
  EXPECT_EQ(block,
            "An update is running. Stopping now leaves the device without a complete firmware.");
  EXPECT_EQ(window.form->SessionEndBlock(), "");

  TheProgramPort().device.configured = 6;
  window.form->EndSession();
  EXPECT_EQ(ReadSetting("com", GetParam().keyIndex), "6");
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_P(RunInProgress, ClosingBetweenRunsAsksNothing) {
  window.form->Close();
  EXPECT_FALSE(window.form->visible);
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, RunInProgress, ::testing::ValuesIn(MainWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// The line's first device is written; the second one's run is stopped mid-write or fails.
struct CounterCase {
  const char* name;
  uint8_t secondChip;  // 68 has no carried image
  bool stop;
  TProgressBarState state;
};

std::ostream& operator<<(std::ostream& out, const CounterCase& c) {
  return out << c.name;
}

class ImageCounter : public WindowTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(ImageCounter, KeepsItsPlaceAfterAStopOrAFailure) {
  const CounterCase& c = GetParam();
  SetTestIdentity("DRV MX 03.01.00.12");
  TForm5 upgrade;
  upgrade.Show();
  CarryBuildImages(upgrade.session);
  CarryImage(0);
  CarryImage(1);
  AcknowledgingDevice device(portFolder, {66, c.secondChip});
  bool stopped = false;
  AddMessageHook([&] {
    if (c.stop && device.frames == 5 && !stopped) stopped = PressButton(upgrade.Button2);
  });
  ASSERT_TRUE(PressButton(upgrade.Button1));
  EXPECT_EQ(upgrade.ProgressBar2.max, 3);
  EXPECT_EQ(upgrade.ProgressBar2.position, 2);
  EXPECT_EQ(upgrade.ProgressBar2.state, c.state);
}

INSTANTIATE_TEST_SUITE_P(Line, ImageCounter,
                         ::testing::Values(CounterCase{"Stopped", 67, true, pbsPaused},
                                           CounterCase{"Failed", 68, false, pbsError}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
