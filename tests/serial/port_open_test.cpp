// Opening the configured port with the device link's settings and the report of a port that
// cannot be used.
#include "serial/port_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include "pty_ports.h"
#include "serial/port_table.h"

namespace {

class PortOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.SetFailureSink([this](const PortFailure& failure) { Reports.push_back(failure); });
  }

  // Made after the pseudo-terminals and closed before them.
  PtyPorts ports;
  SerialPorts table;
  DevicePort device{table};
  std::vector<PortFailure> Reports;
};

TEST_F(PortOpenTest, TheFirstOpeningUsesTheDeviceLinkSettings) {
  TestPty& pty = ports.Add(0);
  device.configured = 0;
  device.opened = -1;
  device.OpenConfiguredPort();
  EXPECT_EQ(device.opened, 0);
  ASSERT_EQ(table.Record(0).isOpen, 1);
  termios settings{};
  tcgetattr(pty.slave, &settings);
  EXPECT_EQ(cfgetospeed(&settings), B115200);
  EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8 | CSTOPB));
  EXPECT_EQ(table.Record(0).directionControl, 0);
  EXPECT_TRUE(Reports.empty());
}

TEST_F(PortOpenTest, RunsOnceUntilOpenedPortDiffersAgain) {
  ports.Add(2);
  device.configured = 2;
  device.opened = 1;
  device.OpenConfiguredPort();
  ASSERT_EQ(table.Record(2).isOpen, 1);
  table.ClosePort(2);
  device.OpenConfiguredPort();
  EXPECT_EQ(table.Record(2).isOpen, 0) << "the same index twice does nothing the second time";

  device.opened = -1;
  device.OpenConfiguredPort();
  EXPECT_EQ(table.Record(2).isOpen, 1) << "a new search opens the port afresh";
  EXPECT_TRUE(Reports.empty());
}

TEST_F(PortOpenTest, AnUnusablePortIsReportedOnceWithWhyItFailed) {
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
    device.configured = c.configured;
    device.opened = 0;
    const PortFailure failure = device.OpenConfiguredPort();
    ASSERT_EQ(Reports.size(), 1u) << c.why;
    EXPECT_EQ(Reports[0].step, PortSetup::NotOpened) << c.why;
    EXPECT_EQ(failure.step, PortSetup::NotOpened) << c.why;
    EXPECT_EQ(failure.systemMessage, Reports[0].systemMessage) << c.why;
    EXPECT_EQ(device.opened, c.configured);
  }
  close(holder);
}

TEST_F(PortOpenTest, ARefusedConfigurationIsReportedAsSuch) {
  ports.Add(0);
  device.configured = 0;
  device.opened = -1;
  device.baudRate = 12345;
  EXPECT_EQ(device.OpenConfiguredPort().step, PortSetup::Refused);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].step, PortSetup::Refused);
  EXPECT_FALSE(Reports[0].systemMessage.empty());
}

TEST_F(PortOpenTest, NoPortWithOpenedPortAlsoNoneDoesNothing) {
  device.configured = -1;
  device.opened = -1;
  device.OpenConfiguredPort();
  EXPECT_TRUE(Reports.empty());
}

}  // namespace
