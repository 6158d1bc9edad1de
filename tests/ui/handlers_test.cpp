// The windows' handlers: update and stop buttons, port menus, closing.
#include <gtest/gtest.h>

#include <memory>

#include "engine/reply.h"
#include "forms/headless/headless.h"
#include "tests/ui/refusing_device.h"
#include "tests/ui/test_config.h"
#include "tests/ui/window_test.h"
#include "ui/loader_window.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/version_dialog.h"
#include "ui/window_instances.h"

namespace {

class Handlers : public WindowTest {};

TEST_F(Handlers, StopButtonsRequestTheStopAndSetTheButtons) {
  {
    TForm1 updater;
    updater.Button1.Hide();
    updater.Button2.Show();
    updater.Button2Click();
    EXPECT_FALSE(updater.Button2.visible);
    EXPECT_FALSE(updater.Button1.visible) << "Update returns only with the abort text";
    EXPECT_TRUE(updater.session.StopRequested());
  }
  {
    TForm5 upgrade;
    upgrade.Button1.Hide();
    upgrade.Button2.Show();
    upgrade.Button2Click();
    EXPECT_FALSE(upgrade.Button2.visible);
    EXPECT_TRUE(upgrade.Button1.visible);
    EXPECT_EQ(upgrade.activeControl, &upgrade.Button1);
    EXPECT_TRUE(upgrade.session.StopRequested());
  }
  {
    TForm6 loader;
    loader.Button1.SetEnabled(false);
    loader.Button2.SetEnabled(true);
    loader.Button2Click();
    EXPECT_TRUE(loader.Button1.enabled);
    EXPECT_FALSE(loader.Button2.enabled);
    EXPECT_EQ(loader.ProgressBar1.state, pbsError);
    EXPECT_TRUE(loader.session.StopRequested());
  }
}

TEST_F(Handlers, PortMenusWorkWithoutAPortDialog) {
  TForm1 updater;
  updater.Label2.Show();
  updater.Label3.Show();
  updater.S1Click();
  EXPECT_FALSE(updater.Label2.visible);
  EXPECT_FALSE(updater.Label3.visible);
  updater.Label1DblClick();

  TForm6 loader;
  loader.Label6.SetCaption("BASE-14 - 0x11");
  loader.ProgressBar1.SetPosition(50);
  loader.ChangePort1Click();
  EXPECT_EQ(loader.Label6.caption, "");
  EXPECT_EQ(loader.ProgressBar1.position, 0);
  EXPECT_EQ(loader.Label1.caption, "Push 'Update FW' button and connect a device");
}

TEST_F(Handlers, PortMenusAndTheIdentityOpenTheDialogsWithoutWaiting) {
  TForm6 loader;
  TForm1 updater;
  TForm3 portDialog;
  TForm4 versionDialog;
  loader.Label6.SetCaption("BASE-14 - 0x11");
  loader.ChangePort1Click();
  EXPECT_TRUE(portDialog.visible);
  EXPECT_EQ(portDialog.borderStyle, bsToolWindow);
  EXPECT_EQ((std::array{portDialog.left, portDialog.top}), (std::array{183, 150}));
  EXPECT_EQ(loader.Label6.caption, "");

  portDialog.Hide();
  updater.S1Click();
  EXPECT_TRUE(portDialog.visible);

  updater.Label1.SetCaption("KST CB 02.07.01.05");
  updater.Label1DblClick();
  EXPECT_TRUE(versionDialog.visible);
  EXPECT_EQ(versionDialog.caption, "KST CB 02.07.01.05   [ 08:33:26 - Jul 19 2021 ]");
}

TEST_F(Handlers, ClosingClosesThePortOnlyWhenItIsTheOneOpenedLast) {
  RefusingDevice device(portFolder, true);
  TForm1 updater;
  updater.Show();
  TheProgramPort().device.OpenConfiguredPort();
  ASSERT_EQ(TheProgramPort().ports.Record(0).isOpen, 1);
  TheProgramPort().device.opened = -1;
  updater.Close();
  EXPECT_EQ(TheProgramPort().ports.Record(0).isOpen, 1);
  TheProgramPort().device.opened = TheProgramPort().device.configured;
  updater.Close();
  EXPECT_EQ(TheProgramPort().ports.Record(0).isOpen, 0);
}

TEST_F(Handlers, LoaderReportsAPortThatCannotBeUsedAsAPortToSelect) {
  TForm6 loader;
  loader.Show();
  TheProgramPort().device.configured = 300;
  ASSERT_TRUE(PressButton(loader.Button1));
  EXPECT_EQ(RecordedTexts(loader.Label1).back(), "Port not valid. Select a new port.");
  EXPECT_EQ(RecordedTexts(loader.Label1).end()[-2], "Invalid Port Com");
  EXPECT_EQ(loader.Label1.font.color, clRed);
  EXPECT_EQ(loader.Label1.font.style, fsBold);
  EXPECT_EQ(loader.Label1.alignment, taLeftJustify);
  EXPECT_TRUE(loader.Button1.enabled);
}

TEST_F(Handlers, LoaderReportsADeviceThatNeverAcknowledges) {
  RefusingDevice device(portFolder);
  TForm6 loader;
  loader.Show();
  ASSERT_TRUE(PressButton(loader.Button1));
  EXPECT_EQ(device.received, 100);
  EXPECT_EQ(loader.Label1.caption, "The device is not find.");
  EXPECT_EQ(loader.Label1.font.color, clBlack);
  EXPECT_EQ(loader.Label1.font.height, 25);
  EXPECT_TRUE(loader.Button1.enabled);
  EXPECT_FALSE(loader.Button2.enabled);
}

TEST_F(Handlers, UpdaterStopDuringTheSearchEndsWithUserAbort) {
  RefusingDevice device(portFolder, true);
  TForm1 updater;
  updater.Show();
  std::vector<std::string> events;
  SetChangeObserver([&](const HeadlessChange& change) {
    if (change.control == &updater.Button1 && change.what == Property::Visible) {
      events.push_back(change.value ? "Update shown" : "Update hidden");
    }
    if (change.control == &updater.Label2 && change.what == Property::Caption) {
      events.push_back(change.text);
    }
  });
  SchedulePress(updater.Button2, 30);
  ASSERT_TRUE(PressButton(updater.Button1));
  EXPECT_EQ(events, (std::vector<std::string>{"Update hidden", " User Abort !! ", "Update shown"}));
  EXPECT_FALSE(updater.Button2.visible);
  EXPECT_EQ(updater.Label2.color, clRed);
}

TEST_F(Handlers, UpgradeStartEndsTheLoopWhenTheSearchFails) {
  SetTestIdentity("DRV MX 03.01.00.12");
  RefusingDevice device(portFolder);
  TForm5 upgrade;
  upgrade.Show();
  ASSERT_TRUE(PressButton(upgrade.Button1));
  EXPECT_EQ(device.received, 100);
  EXPECT_EQ(upgrade.StatusBar1.PanelText(1), "Device not Found");
  EXPECT_EQ(upgrade.ProgressBar2.min, 0);
  EXPECT_EQ(upgrade.ProgressBar2.max, 1) << "the test build carries no image";
  EXPECT_EQ(upgrade.ProgressBar2.position, 0);
  EXPECT_TRUE(upgrade.Button1.visible);
}

TEST_F(Handlers, LoaderStopLeavesTheBarInItsErrorState) {
  RefusingDevice device(portFolder, true);
  TForm6 loader;
  loader.Show();
  SchedulePress(loader.Button2, 30);
  ASSERT_TRUE(PressButton(loader.Button1));
  EXPECT_EQ(loader.Label1.caption, " User Abort !! ");
  EXPECT_EQ(loader.ProgressBar1.state, pbsError);
  EXPECT_EQ(loader.ProgressBar1.position, 0);
}

// A write that failed turns the bar red as a stop does, until the next search; a search that
// found nothing and a written device leave it as it was.
TEST_F(Handlers, LoaderFailuresLeaveTheBarInItsErrorState) {
  struct Case {
    RunCode code;
    const char* text;
    TProgressBarState bar;
  };
  const Case cases[] = {
      {RunCode::NoResponse, " not Response ", pbsError},
      {RunCode::ChecksumError, " CHK Error !! ", pbsError},
      {RunCode::UserAbort, " User Abort !! ", pbsError},
      {RunCode::IncompatibleBootloader, " Incompatible Bootloader !! ", pbsError},
      {RunCode::DeviceNotFound, "", pbsNormal},
      {RunCode::Written, " Program Ok ", pbsNormal},
  };
  for (const Case& c : cases) {
    TForm6 loader;
    loader.runEvents.Finished(RunResult{c.code, c.text});
    EXPECT_EQ(loader.ProgressBar1.state, c.bar) << c.text;
  }
}

}  // namespace
