// What each main window sets up when it is created: titles, logos, wake-up selector, multi-device
// bars, panels and the start port.
#include <gtest/gtest.h>

#include <memory>

#include "app/session_setup.h"
#include "engine/programming_run.h"
#include "engine/search.h"
#include "forms/application.h"
#include "present/run_texts.h"
#include "settings/settings_store.h"
#include "tests/ui/test_config.h"
#include "tests/ui/window_test.h"
#include "ui/loader_window.h"
#include "ui/program_port.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/window_instances.h"

namespace {

class Construction : public WindowTest {};

TEST_F(Construction, UpdaterWindowShowsTheIdentityAndPreparesTheFirstOpening) {
  WriteSetting("com", "4", 0);
  TForm1 form;
  EXPECT_EQ(Form1, &form);
  EXPECT_EQ(form.caption, "Updater 2.7 - KST CB 02.07.01.05   [ Jul 19 2021 ]");
  EXPECT_EQ(form.hint, form.caption);
  EXPECT_EQ(Application.title, "KST CB 02.07.01.05");
  EXPECT_EQ(form.Label1.caption, "KST CB 02.07.01.05");
  EXPECT_EQ(TheProgramPort().device.opened, 3);
  EXPECT_EQ(form.StatusBar1.PanelText(0), "COM5");
  EXPECT_FALSE(form.setupPending);
}

TEST_F(Construction, UpdaterLogoFollowsTheIdentity) {
  struct Case {
    const char* identity;
    bool primary, alternative;
  };
  const Case cases[] = {
      {"KST CB 02.07.01.05", true, false},    // primary-logo keyword
      {"ABC CB 02.07.01.05", false, true},    // no keyword at all
      {"KVL CB 02.07.01.05", false, false},   // no-logo keyword, also the override keyword
      {"NLG KST 02.07.01.05", false, false},  // no-logo wins over primary
      {"kst CB 02.07.01.05", false, true},    // keywords are case-sensitive
  };
  for (const Case& c : cases) {
    SetTestIdentity(c.identity);
    TForm1 form;
    EXPECT_EQ(form.Image1.visible, c.primary) << c.identity;
    EXPECT_EQ(form.Image2.visible, c.alternative) << c.identity;
  }
}

TEST_F(Construction, WithoutAnIdentityTheFallbackIsShown) {
  SetTestIdentity("");
  TForm1 form;
  EXPECT_EQ(form.Label1.caption, "KST22 02.07");
  EXPECT_EQ(form.caption, "Updater 2.7 - KST22 02.07   [ Jul 19 2021 ]");
}

TEST_F(Construction, UpdaterWindowBehindAnotherMainWindowKeepsItsDesign) {
  SetTestIdentity("DRV MX 03.01.00.12");
  TForm5 upgrade;
  TForm1 form;
  EXPECT_EQ(form.caption, "Updater");
  EXPECT_EQ(form.Label1.caption, "Label1");
  EXPECT_TRUE(form.Image1.visible);
  EXPECT_FALSE(form.visible);
  EXPECT_TRUE(form.setupPending);
  EXPECT_EQ(Application.title, "DRV MX 03.01.00.12");
  EXPECT_EQ(Application.mainForm, &upgrade);
}

TEST_F(Construction, UpgradeWindowSharesItsProgressRowOnlyInMultiDeviceMode) {
  struct Case {
    const char* identity;
    uint8_t multiDevice;
    int firstWidth;
    bool secondShown;
  };
  const Case cases[] = {
      {"DRV MX 03.01.00.12", 1, 454, true},
      {"PLX MX 03.01.00.12", 0, 617, false},
  };
  for (const Case& c : cases) {
    SetTestIdentity(c.identity);
    TForm5 form;
    EXPECT_EQ(form.session.Options().multiDevice, c.multiDevice != 0) << c.identity;
    EXPECT_EQ(form.ProgressBar1.width, c.firstWidth) << c.identity;
    EXPECT_EQ(form.ProgressBar2.width, 158) << c.identity;
    EXPECT_EQ(form.ProgressBar2.visible, c.secondShown) << c.identity;
  }
}

TEST_F(Construction, UpgradeWindowTitleAndPanels) {
  SetTestIdentity("DRV MX 03.01.00.12");
  TheProgramPort().device.configured = 0;
  TForm5 form;
  EXPECT_EQ(form.caption, "Upgrade 1.1 -   DRV MX 03.01.00.12   - Jul 19 2021");
  EXPECT_EQ(form.hint, form.caption);
  EXPECT_EQ(Application.title, "DRV MX 03.01.00.12");
  EXPECT_EQ(UpgradeDevicePanel, 3);
  EXPECT_EQ(MessagePanel, 1);
  EXPECT_EQ(TheProgramPort().device.opened, -1);
  EXPECT_EQ(form.StatusBar1.PanelText(0), "COM1");
}

TEST_F(Construction, LoaderWindowStartsWithThePromptOrThePortWarning) {
  SetTestIdentity("VLR 01 02.00.00.01");
  TForm6 form;
  EXPECT_EQ(form.caption, "Loader 1.0 -   VLR 01 02.00.00.01   - Jul 19 2021");
  EXPECT_EQ(Application.title, "VLR 01 02.00.00.01");
  EXPECT_EQ(form.Label5.caption, "VLR 01 02.00.00.01");
  EXPECT_EQ(form.Label6.caption, "");
  EXPECT_EQ(form.Label7.caption, "");
  // No stored port: the message line warns at once, in the prompt's style.
  EXPECT_EQ(TheProgramPort().device.configured, 0);
  EXPECT_EQ(TheProgramPort().device.opened, -1);
  EXPECT_EQ(form.Label1.caption, "Port not valid. Select a new port.");
  EXPECT_EQ(form.Label1.font.style, fsItalic);
  EXPECT_EQ(form.Label1.font.height, 25);
  EXPECT_EQ(form.Label1.font.color, clBlack);
  EXPECT_EQ(form.Label1.alignment, taLeftJustify);

  form.clearLabel();
  EXPECT_EQ(form.Label1.caption, "Push 'Update FW' button and connect a device");
}

TEST_F(Construction, LoaderWakeSelectorLogoAndTitleFollowTheIdentity) {
  struct Case {
    const char* identity;
    uint8_t selector;
    bool logo;
  };
  const Case cases[] = {
      {"VLR 01 02.00.00.01", 0, true},
      {"VLR WK2 02.00.00.01", 2, true},
      {"VLR NX 02.00.00.01", 1, false},
      {"VLR WK2 NX 02.00.00.01", 1, false},  // selector 1 wins over selector 2
  };
  for (const Case& c : cases) {
    SetTestIdentity(c.identity);
    TForm6 form;
    const std::string title = WindowTitle(WindowVariant::Loader);
    EXPECT_EQ(form.session.Options().wakeSelector, c.selector) << c.identity;
    EXPECT_EQ(form.Image1.visible, c.logo) << c.identity;
    EXPECT_EQ(form.caption, c.logo ? title : title + "   -(N)-") << c.identity;
    EXPECT_EQ(form.hint, title) << c.identity;
  }
}

TEST_F(Construction, LoaderStartPortFromTheStoredText) {
  struct Case {
    const char* stored;
    int16_t configured, opened;
  };
  const Case cases[] = {
      {"", 0, -1},    {"-1", -1, 0},  {"4", 4, 5},
      {"-5", -5, -4}, {"3com", 3, 4}, {"32767", 32767, -32768},
  };
  for (const Case& c : cases) {
    UseStoredPort(WindowVariant::Loader, TheProgramPort().device, c.stored);
    EXPECT_EQ(TheProgramPort().device.configured, c.configured) << '"' << c.stored << '"';
    EXPECT_EQ(TheProgramPort().device.opened, c.opened) << '"' << c.stored << '"';
  }
}

}  // namespace
