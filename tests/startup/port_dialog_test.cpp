// The port dialog of the started program: a port chosen there is opened, and the port opened
// before is given back so that other programs can use it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "forms/headless/headless.h"
#include "pty_ports.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"

namespace {

// What another program that wants the port to itself does: open it and lock it.
bool OthersCanTakeExclusively(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return locked;
}

class PortDialogSwitch : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetHeadless();
    NewProgramPort();
  }

  // Picks the port at a position of the freshly shown list and presses "&Ok".
  static void Choose(TForm3& dialog, int position) {
    dialog.FormShow();
    dialog.ComboBox1.SetItemIndex(position);
    dialog.Button1Click();
  }

  PtyPorts ports;
};

TEST_F(PortDialogSwitch, ChoosingAnotherPortGivesTheOneBeforeBackToOtherPrograms) {
  TestPty& first = ports.Add(0);
  TestPty& second = ports.Add(1);
  TheProgramPort().device.opened = -1;
  TheProgramPort().device.OpenConfiguredPort();
  ASSERT_EQ(TheProgramPort().ports.Record(0).isOpen, 1);
  ASSERT_FALSE(OthersCanTakeExclusively(first.path)) << "an open port is ours alone";

  TForm3 dialog;
  Choose(dialog, 1);
  EXPECT_EQ(TheProgramPort().device.configured, 1);
  EXPECT_EQ(TheProgramPort().ports.Record(1).isOpen, 1);
  EXPECT_EQ(TheProgramPort().ports.Record(0).isOpen, 0);
  EXPECT_TRUE(OthersCanTakeExclusively(first.path));

  Choose(dialog, 1);
  EXPECT_EQ(TheProgramPort().ports.Record(1).isOpen, 1)
      << "choosing the configured port again keeps it open";
  EXPECT_FALSE(OthersCanTakeExclusively(second.path));
}

}  // namespace
