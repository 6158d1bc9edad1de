// ShowStatus and ShowProgress in the active window, each window in its own style.
#include "ui/status.h"

#include <gtest/gtest.h>

#include <memory>

#include "forms/application.h"
#include "forms/headless/headless.h"
#include "tests/ui/pty_device.h"
#include "tests/ui/window_test.h"
#include "ui/loader_window.h"
#include "ui/program_port.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/window_instances.h"
#include "ui/window_ports.h"

namespace {

class Status : public WindowTest {};

std::vector<uint8_t> outcomes;
void RecordOutcome(uint8_t outcome) {
  outcomes.push_back(outcome);
}

TEST_F(Status, LoaderStatusIsBoldCentredAndPutsTheButtonsBack) {
  TForm6 loader;
  TForm1 updater;
  loader.Button1.SetEnabled(false);
  loader.Button2.SetEnabled(true);
  ShowStatus(" CHK Error !! ", clRed, 0);
  EXPECT_EQ(loader.Label1.caption, " CHK Error !! ");
  EXPECT_EQ(loader.Label1.font.style, fsBold);
  EXPECT_EQ(loader.Label1.font.height, 32);
  EXPECT_EQ(loader.Label1.font.color, clRed);
  EXPECT_EQ(loader.Label1.alignment, taCenter);
  EXPECT_TRUE(loader.Button1.enabled);
  EXPECT_FALSE(loader.Button2.enabled);
  EXPECT_FALSE(updater.Label2.visible) << "only the active window shows it";
}

TEST_F(Status, LoaderProgressIsLeftAlignedAndPlainOnlyWhenBlack) {
  TForm6 loader;
  struct Case {
    const char* text;
    TColor color, shownColor;
    TFontStyles style;
    int height;
  };
  const Case cases[] = {
      {"Port not valid. Select a new port.", clRed, clRed, fsBold, 32},
      {"Successfully updated", clGreen, clGreen, fsBold, 32},
      {"Search Device", clBlack, clBlack, 0, 25},
      {" Programming... ", clBtnFace, clBlack, 0, 25},
  };
  for (const Case& c : cases) {
    ShowStatus("before", clRed, 0);
    loader.Button1.SetEnabled(false);
    ShowProgress(c.text, c.color);
    EXPECT_EQ(loader.Label1.caption, c.text);
    EXPECT_EQ(loader.Label1.font.color, c.shownColor) << c.text;
    EXPECT_EQ(loader.Label1.font.style, c.style) << c.text;
    EXPECT_EQ(loader.Label1.font.height, c.height) << c.text;
    EXPECT_EQ(loader.Label1.alignment, taLeftJustify) << c.text;
    EXPECT_FALSE(loader.Button1.enabled) << "progress leaves the buttons alone";
  }
}

TEST_F(Status, UpgradeShowsEveryTextInTheMessagePanelWhateverItsColour) {
  TForm5 upgrade;
  TForm1 updater;
  upgrade.Button1.Hide();
  upgrade.Button2.Show();
  ShowProgress(" Programming... ", clBtnFace);
  EXPECT_EQ(upgrade.StatusBar1.PanelText(1), " Programming... ");
  EXPECT_TRUE(upgrade.Button2.visible);
  ShowStatus(" not Response ", clRed, 0);
  EXPECT_EQ(upgrade.StatusBar1.PanelText(1), " not Response ");
  EXPECT_EQ(upgrade.StatusBar1.color, clBtnFace);
  EXPECT_EQ(upgrade.StatusBar1.font.color, clWindowText);
  EXPECT_FALSE(upgrade.Button2.visible);
  EXPECT_TRUE(upgrade.Button1.visible);
  EXPECT_EQ(upgrade.activeControl, &upgrade.Button1);
  EXPECT_EQ(updater.StatusBar1.PanelText(1), "");
}

TEST_F(Status, UpdaterStatusIsWhiteOnTheColourAndProgressBlackOnIt) {
  TForm1 updater;
  updater.Label2.SetTransparent(true);
  updater.Button1.Hide();
  updater.Button2.Show();
  updater.S1.SetEnabled(false);

  ShowProgress(" Programming... ", clBtnFace);
  EXPECT_TRUE(updater.Label2.visible);
  EXPECT_EQ(updater.Label2.color, clBtnFace);
  EXPECT_EQ(updater.Label2.font.color, clBlack);
  EXPECT_TRUE(updater.Label2.transparent) << "progress keeps the transparency";
  EXPECT_TRUE(updater.Button2.visible);

  ShowStatus(" Program Ok ", clGreen, 1);
  EXPECT_EQ(updater.Label2.caption, " Program Ok ");
  EXPECT_EQ(updater.Label2.color, clGreen);
  EXPECT_EQ(updater.Label2.font.color, clWhite);
  EXPECT_FALSE(updater.Label2.transparent);
  EXPECT_TRUE(updater.S1.enabled);
  EXPECT_FALSE(updater.Button2.visible);
  EXPECT_TRUE(updater.Button1.visible);
  EXPECT_EQ(updater.activeControl, &updater.Button1);
}

TEST_F(Status, UpdaterButtonsAreLeftAloneWhileItsSetUpIsPending) {
  TForm1 updater;
  updater.setupPending = true;
  updater.Button1.Hide();
  updater.Button2.Show();
  ShowStatus("Invalid Port Com", clRed, 0);
  EXPECT_EQ(updater.Label2.caption, "Invalid Port Com");
  EXPECT_FALSE(updater.Button1.visible);
  EXPECT_TRUE(updater.Button2.visible);
}

TEST_F(Status, EveryStatusReachesTheOutcomeHookEvenWithoutAWindow) {
  outcomes.clear();
  SetOutcomeHook(&RecordOutcome);
  ShowStatus("Invalid Port Com", clRed, 0);
  ShowProgress("Search Device", clBlack);
  ShowStatus(" Program Ok ", clGreen, 1);
  EXPECT_EQ(outcomes, (std::vector<uint8_t>{0, 1}));
  ResetStatusState();
  ShowStatus(" Program Ok ", clGreen, 1);
  EXPECT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(DevicePanel, 2);
}

TEST_F(Status, TheActiveWindowIsTheLoaderThenTheUpgradeThenTheUpdaterWindow) {
  auto upgrade = std::make_unique<TForm5>();
  auto loader = std::make_unique<TForm6>();
  TForm1 updater;
  ShowProgress("first", clBlack);
  EXPECT_EQ(loader->Label1.caption, "first");
  EXPECT_EQ(upgrade->StatusBar1.PanelText(1), "");
  loader.reset();
  EXPECT_EQ(Form6, nullptr);
  ShowProgress("second", clBlack);
  EXPECT_EQ(upgrade->StatusBar1.PanelText(1), "second");
  upgrade.reset();
  ShowProgress("third", clBlack);
  EXPECT_EQ(updater.Label2.caption, "third");
}

// The serial layer only says why a port cannot be used; the window shows the message box of a
// refused configuration first, then "Invalid Port Com".
TEST_F(Status, PortsThatCannotBeUsedAreShownByTheWindow) {
  struct Case {
    int16_t port;
    uint32_t baud;
    const char* box;  // null for none
  };
  const Case cases[] = {{300, 115200, nullptr}, {0, 12345, "Unable to configure the serial port"}};
  AcknowledgingDevice device(portFolder, {72});
  TForm6 loader;
  for (const Case& c : cases) {
    ResetHeadless();
    loader.Label1.SetCaption("");
    TheProgramPort().device.configured = c.port;
    TheProgramPort().device.opened = -1;
    TheProgramPort().device.baudRate = c.baud;
    const PortFailure failure = TheProgramPort().device.OpenConfiguredPort();
    EXPECT_NE(failure.step, PortSetup::Ready) << c.port;
    EXPECT_EQ(loader.Label1.caption, "Invalid Port Com") << c.port;
    EXPECT_EQ(loader.Label1.font.color, clRed);
    EXPECT_EQ(loader.Label1.alignment, taCenter);
    ASSERT_EQ(RecordedMessageBoxes().size(), c.box ? 1u : 0u) << c.port;
    if (c.box) {
      EXPECT_EQ(RecordedMessageBoxes()[0].text, c.box);
      EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Error");
      EXPECT_EQ(RecordedMessageBoxes()[0].flags, MessageBoxOk);
    }
  }
}

TEST_F(Status, ThePortPanelShowsTheComNameOrDashes) {
  TStatusBar statusBar(nullptr, "StatusBar1");
  statusBar.SetPanelWidths({60, 200, 100, 100});
  statusBar.SetPanelText(1, "message");
  const std::pair<int16_t, const char*> cases[] = {
      {0, "COM1"}, {9, "COM10"}, {255, "COM256"}, {-1, "-----"}, {-7, "-----"}};
  for (auto [configured, text] : cases) {
    TheProgramPort().device.configured = configured;
    ShowPortPanel(statusBar);
    EXPECT_EQ(statusBar.PanelText(0), text);
  }
  EXPECT_EQ(statusBar.PanelText(1), "message");
}

}  // namespace
