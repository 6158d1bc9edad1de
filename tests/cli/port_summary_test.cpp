// One port's result as the machine line between a per-port run and the program that started it,
// and the table of all ports.
#include "cli/port_summary.h"

#include <gtest/gtest.h>

namespace {

TEST(PortSummary, TheMachineLineCarriesEveryFigureAndAnyText) {
  PortSummary sent{"COM2", "24HJ64, MOTOR\t2\n, bootloader 9", "not Response", 1024, 3, 3.44,
                   false};
  sent.bytesPerSecond = 9876.4;
  sent.wireShare = 0.9714;
  sent.medianAnswerMs = 16.126;
  const std::string line = SummaryLine(sent);
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
  PortSummary read;
  read.port = "COM7";
  ASSERT_TRUE(ReadSummaryLine(line, read)) << line;
  EXPECT_EQ(read.port, "COM7") << "the port is the starter's";
  EXPECT_EQ(read.device, "24HJ64, MOTOR 2 , bootloader 9");
  EXPECT_EQ(read.outcome, "not Response");
  EXPECT_EQ(read.bytes, 1024);
  EXPECT_EQ(read.resends, 3);
  EXPECT_DOUBLE_EQ(read.seconds, 3.4);
  EXPECT_FALSE(read.succeeded);
  EXPECT_DOUBLE_EQ(read.bytesPerSecond, 9876);
  EXPECT_DOUBLE_EQ(read.wireShare, 0.971);
  EXPECT_DOUBLE_EQ(read.medianAnswerMs, 16.13);
  ASSERT_TRUE(ReadSummaryLine(SummaryLine({"", "-", "Program Ok", 0, 0, 0, true}), read));
  EXPECT_TRUE(read.succeeded);
}

TEST(PortSummary, AnOperatorsTextIsNoMachineLine) {
  PortSummary read;
  for (const char* text : {"", "message: Program Ok\n", "kestrel-port-summary\t1\tx\n",
                           "kestrel-port-summary\t2\t-\tok\t1\t2\t3\t4\t5\t6\n",
                           "kestrel-port-summary\t1\t-\tok\tmany\t2\t3\t4\t5\t6\n",
                           "kestrel-port-summary\t1\t-\tok\t1\t2\t3\t4\tfast\t6\n"}) {
    EXPECT_FALSE(ReadSummaryLine(text, read)) << text;
  }
}

TEST(PortSummary, TheTableAlignsTextsLeftAndFiguresRight) {
  EXPECT_EQ(
      SummaryTable({{"COM1", "18F26k80, CAN-NODE, bootloader 9", "Program Ok", 11393, 0, 2.06, true,
                     5530.2, 0.874, 16.24},
                    {"/dev/ttyUSB10", "-", "ended by signal 9 (Killed)", 0, 12, 31.25, false}}),
      "port           device                            outcome                     bytes"
      "  resends  seconds  bytes/s  wire  answer ms\n"
      "COM1           18F26k80, CAN-NODE, bootloader 9  Program Ok                  11393"
      "        0      2.1     5530   87%       16.2\n"
      "/dev/ttyUSB10  -                                 ended by signal 9 (Killed)      0"
      "       12     31.2        0    0%        0.0\n");
}

}  // namespace
