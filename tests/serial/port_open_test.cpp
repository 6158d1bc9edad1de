// Opening the configured port with the device link's settings, the "Invalid Port Com" report and
// the port's text in a status bar.
#include "serial/port_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include "forms/controls.h"
#include "forms/headless/headless.h"
#include "pty_ports.h"
#include "serial/port_table.h"

namespace {

struct StatusReport {
  std::string text;
  int32_t color;
  uint8_t outcome;
};
std::vector<StatusReport> Reports;

void RecordStatus(const char* text, int32_t color, uint8_t outcome) {
  Reports.push_back({text, color, outcome});
}

class PortOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPortTable();
    ResetPortOpening();
    ResetHeadless();
    Reports.clear();
    SetPortStatusSink(RecordStatus);
  }
  void TearDown() override {
    ResetPortTable();
    ResetPortOpening();
  }

  PtyPorts ports;
};

TEST_F(PortOpenTest, TheFirstOpeningUsesTheDeviceLinkSettings) {
  TestPty& pty = ports.Add(0);
  ConfiguredPort = 0;
  OpenedPort = -1;
  OpenConfiguredPort();
  EXPECT_EQ(OpenedPort, 0);
  ASSERT_EQ(PortTable[0].isOpen, 1);
  termios settings{};
  tcgetattr(pty.slave, &settings);
  EXPECT_EQ(cfgetospeed(&settings), B115200);
  EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8 | CSTOPB));
  EXPECT_EQ(PortTable[0].directionControl, 0);
  EXPECT_TRUE(Reports.empty());
}

TEST_F(PortOpenTest, RunsOnceUntilOpenedPortDiffersAgain) {
  ports.Add(2);
  ConfiguredPort = 2;
  OpenedPort = 1;
  OpenConfiguredPort();
  ASSERT_EQ(PortTable[2].isOpen, 1);
  ClosePort(2);
  OpenConfiguredPort();
  EXPECT_EQ(PortTable[2].isOpen, 0) << "the same index twice does nothing the second time";

  OpenedPort = -1;
  OpenConfiguredPort();
  EXPECT_EQ(PortTable[2].isOpen, 1) << "a new search opens the port afresh";
  EXPECT_TRUE(Reports.empty());
}

TEST_F(PortOpenTest, AnUnusablePortReportsInvalidPortComInRed) {
  TestPty& held = ports.Add(1);
  int holder = open(held.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  struct Case {
    int16_t configured;
    const char* why;
  };
  const Case cases[] = {{1, "held by another program"},
                        {200, "no device behind the index"},
                        {257, "outside the table"},
                        {-1, "negative index"}};
  for (const Case& c : cases) {
    Reports.clear();
    ConfiguredPort = c.configured;
    OpenedPort = 0;
    OpenConfiguredPort();
    ASSERT_EQ(Reports.size(), 1u) << c.why;
    EXPECT_EQ(Reports[0].text, "Invalid Port Com");
    EXPECT_EQ(Reports[0].color, 255);
    EXPECT_EQ(Reports[0].outcome, 0);
    EXPECT_EQ(OpenedPort, c.configured);
  }
  EXPECT_TRUE(RecordedMessageBoxes().empty());
  close(holder);
}

TEST_F(PortOpenTest, NoPortWithOpenedPortAlsoNoneDoesNothing) {
  ConfiguredPort = -1;
  OpenedPort = -1;
  OpenConfiguredPort();
  EXPECT_TRUE(Reports.empty());
}

TEST_F(PortOpenTest, ThePortPanelShowsTheComNameOrDashes) {
  TStatusBar statusBar(nullptr, "StatusBar1");
  statusBar.SetPanelWidths({60, 200, 100, 100});
  statusBar.SetPanelText(1, "message");
  const std::pair<int16_t, const char*> cases[] = {
      {0, "COM1"}, {9, "COM10"}, {255, "COM256"}, {-1, "-----"}, {-7, "-----"}};
  for (auto [configured, text] : cases) {
    ConfiguredPort = configured;
    ShowPortPanel(statusBar);
    EXPECT_EQ(statusBar.PanelText(0), text);
  }
  EXPECT_EQ(statusBar.PanelText(1), "message");
}

}  // namespace
