// The port is held still while an update runs: each window's port menu item, and the "&Ok" of a
// port dialog that was already open, cannot be used until the update has ended, whichever way it
// ends.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "forms/headless/headless.h"
#include "tests/ui/main_windows.h"
#include "tests/ui/pty_device.h"
#include "tests/ui/refusing_device.h"
#include "tests/ui/test_config.h"
#include "tests/ui/window_test.h"
#include "ui/loader_window.h"
#include "ui/serial_setup.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"

namespace {

class PortMenuDuringUpdate : public WindowTest, public ::testing::WithParamInterface<WindowCase> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window = GetParam().create();
    window.form->Show();
    portDialog.Show();
    AddMessageHook([this] {
      ++pumps;
      if (CanOperate(*window.portMenu)) ++menuUsable;
      if (CanOperate(portDialog.Button1)) ++dialogOkUsable;
    });
  }
  void TearDown() override {
    window.form.reset();
    WindowTest::TearDown();
  }

  // Presses the update button and checks that the port could not be changed while the update
  // ran and can be again once it has ended.
  void RunUpdate() {
    ASSERT_TRUE(PressButton(*window.update));
    EXPECT_GT(pumps, 0) << "the update processed messages";
    EXPECT_EQ(menuUsable, 0) << "the port menu was usable during the update";
    EXPECT_EQ(dialogOkUsable, 0) << "the open port dialog could change the port";
    EXPECT_TRUE(CanOperate(*window.portMenu)) << "the port menu is back";
    EXPECT_TRUE(CanOperate(portDialog.Button1)) << "the dialog's Ok is back";
  }

  MainWindow window;
  TForm3 portDialog;
  int pumps = 0, menuUsable = 0, dialogOkUsable = 0;
};

TEST_P(PortMenuDuringUpdate, HeldWhileASuccessfulUpdateRuns) {
  CarryImage(0);
  AcknowledgingDevice device(portFolder, {66});
  RunUpdate();
  EXPECT_EQ(device.frames, 4);
  EXPECT_EQ(window.outcome(), GetParam().success);
}

// The build carries no image for the device that answers.
TEST_P(PortMenuDuringUpdate, HeldWhileAFailingUpdateRuns) {
  AcknowledgingDevice device(portFolder, {66});
  RunUpdate();
  EXPECT_EQ(device.frames, 0);
}

TEST_P(PortMenuDuringUpdate, HeldWhileASearchFindsNoDevice) {
  RefusingDevice device(portFolder);
  RunUpdate();
  EXPECT_EQ(device.received, 100);
}

TEST_P(PortMenuDuringUpdate, HeldUntilAStoppedSearchHasEnded) {
  RefusingDevice device(portFolder, true);
  ScheduleAction([this] { EXPECT_TRUE(PressButton(*window.stop)); }, 30);
  RunUpdate();
  EXPECT_LT(device.received, 100);
}

INSTANTIATE_TEST_SUITE_P(Windows, PortMenuDuringUpdate, ::testing::ValuesIn(MainWindows),
                         [](const auto& info) { return std::string(info.param.name); });

class PortMenu : public WindowTest {};

// Between two devices of a line the window shows START again, yet the line goes on: the port
// stays held until the last device is written.
TEST_F(PortMenu, HeldOverAWholeLineOfDevicesInTheUpgradeWindow) {
  SetTestIdentity("DRV MX 03.01.00.12");
  TForm5 upgrade;
  upgrade.Show();
  CarryBuildImages(upgrade.session);
  CarryImage(0);
  CarryImage(1);
  AcknowledgingDevice device(portFolder, {66, 67});
  int menuUsable = 0, startShownWhileHeld = 0;
  AddMessageHook([&] {
    if (CanOperate(upgrade.SerialPort1)) ++menuUsable;
  });
  SetChangeObserver([&](const HeadlessChange& change) {
    if (change.control == &upgrade.Button1 && change.what == Property::Visible && change.value &&
        !upgrade.SerialPort1.enabled) {
      ++startShownWhileHeld;
    }
  });
  ASSERT_TRUE(PressButton(upgrade.Button1));
  EXPECT_EQ(device.frames, 8);
  EXPECT_EQ(upgrade.ProgressBar2.position, 3);
  EXPECT_GE(startShownWhileHeld, 1) << "the first device's end was shown mid-line";
  EXPECT_EQ(menuUsable, 0);
  EXPECT_TRUE(CanOperate(upgrade.SerialPort1));
}

TEST_F(PortMenu, ComesBackWhenAnUpdateEndsInAnError) {
  TForm1 updater;
  updater.Show();
  RefusingDevice device(portFolder, true);
  AddMessageHook([] { throw std::runtime_error("lost"); });
  EXPECT_THROW(updater.Button1Click(), std::runtime_error);
  EXPECT_TRUE(updater.S1.enabled);
}

}  // namespace
