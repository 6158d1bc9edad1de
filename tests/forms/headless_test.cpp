// The headless backend acts as the operator would and runs scheduled actions inside the message
// processing of a running handler, which is how tests reach an update in mid-run.
#include "forms/headless/headless.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "forms/application.h"

namespace {

class Headless : public ::testing::Test {
 protected:
  void SetUp() override { ResetHeadless(); }
  void TearDown() override {
    SetFormsBackend(nullptr);
    ResetHeadless();
  }
};

class TestForm : public TForm {
 public:
  TestForm() : TForm("TestForm") {}
  TPanel Panel1{this, "Panel1"};
  TButton Button1{&Panel1, "Button1"};
  TLabel Label1{this, "Label1"};
  TMenuItem Item1{this, "Item1"};
};

TEST_F(Headless, OperatorActionsReachOnlyShownAndEnabledControlsOnAShownForm) {
  TestForm form;
  int clicks = 0, doubleClicks = 0, choices = 0;
  form.Button1.onClick = [&] { ++clicks; };
  form.Label1.onDblClick = [&] { ++doubleClicks; };
  form.Item1.onClick = [&] { ++choices; };

  EXPECT_FALSE(PressButton(form.Button1)) << "the form is still hidden";
  form.Show();
  EXPECT_TRUE(PressButton(form.Button1));
  EXPECT_TRUE(DoubleClickLabel(form.Label1));
  EXPECT_TRUE(ChooseMenuItem(form.Item1));
  form.Panel1.SetEnabled(false);
  EXPECT_FALSE(PressButton(form.Button1)) << "its panel is disabled";
  form.Panel1.SetEnabled(true);
  form.Button1.Hide();
  EXPECT_FALSE(PressButton(form.Button1));
  form.Label1.SetEnabled(false);
  EXPECT_FALSE(DoubleClickLabel(form.Label1));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(choices, 1);
}

TEST_F(Headless, ScheduledActionsRunInsideTheProcessMessagesCallTheyAreDueIn) {
  std::vector<std::string> log;
  const int hook =
      AddMessageHook([&] { log.push_back("hook " + std::to_string(ProcessMessagesCount())); });
  ScheduleAction([&] { log.push_back("second call"); }, 1);
  ScheduleAction([&] { log.push_back("next call"); });
  ScheduleAction([&] {
    log.push_back("also next call");
    ScheduleAction([&] { log.push_back("scheduled from an action"); });
  });
  EXPECT_EQ(PendingActionCount(), 3);
  for (int i = 0; i < 3; ++i) Application.ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"hook 1", "next call", "also next call", "hook 2",
                                           "second call", "scheduled from an action", "hook 3"}));
  EXPECT_EQ(PendingActionCount(), 0);
  RemoveMessageHook(hook);
  Application.ProcessMessages();
  EXPECT_EQ(log.back(), "hook 3");
}

TEST_F(Headless, AScheduledPressStopsAHandlerThatProcessesMessages) {
  TestForm form;
  TButton& start = form.Button1;
  TButton stop{&form, "Stop"};
  bool stopRequested = false;
  int waits = 0;
  stop.onClick = [&] { stopRequested = true; };
  start.onClick = [&] {
    while (!stopRequested && waits < 100) {
      ++waits;
      Application.ProcessMessages();
    }
  };
  form.Show();
  SchedulePress(stop, 9);
  PressButton(start);
  EXPECT_TRUE(stopRequested);
  EXPECT_EQ(waits, 10);
}

TEST_F(Headless, RecordsTextsInOrderAndTellsTheObserverOfEachChange) {
  TestForm form;
  TStatusBar bar{&form, "StatusBar1"};
  bar.SetPanelWidths({50, 220});
  std::vector<std::string> observed;
  SetChangeObserver(
      [&](const HeadlessChange& change) { observed.push_back(change.path + ":" + change.text); });
  form.Label1.SetCaption("Search Device");
  bar.SetPanelText(1, "Try 0");
  bar.SetPanelText(0, "COM1");
  form.Label1.SetCaption("Successfully updated");
  bar.SetPanelText(1, "Try 1");

  EXPECT_EQ(RecordedTexts(form.Label1),
            (std::vector<std::string>{"Search Device", "Successfully updated"}));
  EXPECT_EQ(RecordedTexts(bar, 1), (std::vector<std::string>{"Try 0", "Try 1"}));
  EXPECT_EQ(observed.front(), "TestForm.Label1:Search Device");
  EXPECT_EQ(observed.back(), "TestForm.StatusBar1:Try 1");
}

TEST_F(Headless, MessageBoxesAnswerOkAndAreRecordedWithExceptions) {
  EXPECT_EQ(
      Application.ShowMessageBox("Already in progress", "Updater", MessageBoxOk | MessageBoxOnTop),
      MessageAnswerOk);
  Application.ShowException("Could not bind socket.");
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].text, "Already in progress");
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Updater");
  EXPECT_EQ(RecordedMessageBoxes()[0].flags, MessageBoxOk | MessageBoxOnTop);
  EXPECT_EQ(RecordedExceptions(), std::vector<std::string>{"Could not bind socket."});
}

TEST_F(Headless, AHandlersExceptionIsShownAndTheNextHandlerStillRuns) {
  int runs = 0;
  RunHandler([&runs] {
    ++runs;
    throw std::runtime_error("Invalid Port Com");
  });
  RunHandler([] { throw 5; });
  RunHandler([&runs] { ++runs; });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(RecordedExceptions(), (std::vector<std::string>{"Invalid Port Com", ""}))
      << "an exception that is no std::exception is shown without a text";
}

TEST_F(Headless, AnInstalledBackendReceivesEverythingUntilItIsRemoved) {
  class CountingBackend : public FormsBackend {
   public:
    int changes = 0, messages = 0;
    void Changed(TControl&, Property) override { ++changes; }
    void ProcessMessages() override { ++messages; }
    int ShowMessageBox(const std::string&, const std::string&, unsigned) override { return 7; }
    void ShowException(const std::string&) override {}
    void RunMessageLoop(TForm&) override {}
    void MainFormClosed() override {}
  } counting;
  TestForm form;
  SetFormsBackend(&counting);
  form.Label1.SetCaption("x");
  Application.ProcessMessages();
  EXPECT_EQ(Application.ShowMessageBox("t", "c", MessageBoxOk), 7);
  SetFormsBackend(nullptr);
  form.Label1.SetCaption("y");
  EXPECT_EQ(counting.changes, 1);
  EXPECT_EQ(counting.messages, 1);
  EXPECT_EQ(RecordedTexts(form.Label1), std::vector<std::string>{"y"});
  EXPECT_EQ(ProcessMessagesCount(), 0);
}

}  // namespace
