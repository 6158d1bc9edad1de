// The port dialog's reading of its lists and the version dialog's list, without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/window_test.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"
#include "ui/updater_window.h"
#include "ui/version_dialog.h"
#include "ui/window_instances.h"

namespace {

class PortDialog : public WindowTest {};
class VersionDialog : public WindowTest {};

void ListPorts(TForm3& dialog, const std::vector<std::string>& names) {
  dialog.ComboBox1.Clear();
  dialog.ComboBox2.Clear();
  for (const std::string& name : names) {
    dialog.ComboBox1.AddItem("Port " + name);
    dialog.ComboBox2.AddItem(name);
  }
}

TEST_F(PortDialog, PortIndexIsTheNumberAfterThePrefixMinusOne) {
  struct Case {
    const char* name;
    int16_t index;
  };
  const Case cases[] = {
      {"COM3", 2},   {"COM12", 11}, {"com7", 6},   {"Com9", 8},   {"COM3x", 2},
      {"COM1O2", 0}, {"COM", 0},    {"", 0},       {"COM 3", -1}, {"COM+5", -1},
      {"COM-2", -1}, {"XCOM3", -1}, {"COMx4", -1}, {"COM007", 6},
  };
  TForm3 dialog;
  for (const Case& c : cases) {
    ListPorts(dialog, {c.name});
    EXPECT_EQ(dialog.PortIndexAtPosition(0), c.index) << '"' << c.name << '"';
  }
  ListPorts(dialog, {"COM3"});
  EXPECT_EQ(dialog.PortIndexAtPosition(-1), 0) << "no selection";
  EXPECT_EQ(dialog.PortIndexAtPosition(1), 0) << "beyond the list";
}

TEST_F(PortDialog, ListPositionIsTheFirstMatchIgnoringCaseOrZero) {
  struct Case {
    int16_t port;
    int16_t position;
  };
  const Case cases[] = {{2, 0}, {6, 1}, {11, 3}, {0, 0}, {-1, 0}, {32, 0}};
  TForm3 dialog;
  ListPorts(dialog, {"COM3", "com7", "COM3", "Com12"});
  for (const Case& c : cases) {
    EXPECT_EQ(dialog.PortListPosition(c.port), c.position) << c.port;
  }
  ListPorts(dialog, {});
  EXPECT_EQ(dialog.PortListPosition(2), 0);
}

TEST_F(PortDialog, OkKeepsAnUnchangedPortAndCancelRestoresThePreselection) {
  TForm3 dialog;
  dialog.Show();
  ListPorts(dialog, {"COM1", "COM5"});
  TheProgramPort().device.configured = 4;
  TheProgramPort().device.opened = 3;
  dialog.ComboBox1.SetItemIndex(1);
  dialog.Button1Click();
  EXPECT_EQ(TheProgramPort().device.configured, 4);
  EXPECT_EQ(TheProgramPort().device.opened, 3) << "the configured port is not opened again";
  EXPECT_FALSE(dialog.visible);

  dialog.Show();
  ListPorts(dialog, {"COM1", "COM5"});
  dialog.ComboBox1.SetItemIndex(0);
  dialog.Button2Click();
  EXPECT_EQ(dialog.ComboBox1.itemIndex, 1);
  EXPECT_EQ(TheProgramPort().device.configured, 4);
  EXPECT_FALSE(dialog.visible);
}

TEST_F(PortDialog, TheMenuOverAnOpenDialogKeepsTheOperatorsSelection) {
  TForm1 updater;
  TForm3 dialog;
  dialog.Show();
  ListPorts(dialog, {"COM1", "COM5"});
  dialog.ComboBox1.SetItemIndex(1);
  updater.S1Click();
  EXPECT_TRUE(dialog.visible);
  EXPECT_EQ(dialog.ComboBox2.items, (std::vector<std::string>{"COM1", "COM5"}));
  EXPECT_EQ(dialog.ComboBox1.itemIndex, 1);
}

TEST_F(VersionDialog, EveryShowListsTheHeaderAndRuleOnceAfresh) {
  TForm4 dialog;
  dialog.ListBox1.AddItem("left over");
  dialog.Show();
  dialog.Close();
  dialog.Show();
  const std::vector<std::string> expected = {"Device - Print          - Preparation",
                                             "-------------------------------------"};
  EXPECT_EQ(dialog.ListBox1.items, expected) << "the test build carries no image";
}

}  // namespace
