// The port table against pseudo-terminals: line settings, exclusive use, re-opening, the index
// range, closed ports, writes and reads, a stuck line and a lost device.
#include "serial/port_table.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime_folder.h"
#include "pty_ports.h"
#include "serial/port_names.h"
#include "serial/port_paths_posix.h"

namespace {

class PortTableTest : public ::testing::Test {
 protected:
  PortRecord* OpenLink(int32_t index, bool directionControl = false) {
    return table.OpenPort(index, {115200, 0, 2, 8}, directionControl);
  }

  // Made after the pseudo-terminals and closed before them.
  PtyPorts ports;
  SerialPorts table;
};

termios LineSettings(const TestPty& pty) {
  termios settings{};
  tcgetattr(pty.slave, &settings);
  return settings;
}

TEST_F(PortTableTest, OpensRaw115200With8N2AndNoFlowControl) {
  TestPty& pty = ports.Add(0);
  PortRecord* record = table.OpenPort(0, {115200, 0, 2, 8});
  ASSERT_EQ(record, &table.Record(0));
  EXPECT_TRUE(record->isOpen);
  EXPECT_EQ(record->index, 0);

  termios settings = LineSettings(pty);
  EXPECT_EQ(cfgetospeed(&settings), B115200);
  EXPECT_EQ(cfgetispeed(&settings), B115200);
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(settings.c_cflag & CSTOPB);
  EXPECT_FALSE(settings.c_cflag & (PARENB | CRTSCTS));
  EXPECT_TRUE(settings.c_cflag & CLOCAL);
  EXPECT_FALSE(settings.c_iflag & (IXON | IXOFF | ICRNL | INPCK | ISTRIP));
  EXPECT_FALSE(settings.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(settings.c_oflag & OPOST);
  EXPECT_EQ(settings.c_cc[VMIN], 0);
  EXPECT_EQ(settings.c_cc[VTIME], 0);
}

// A pseudo-terminal always keeps 8 data bits without parity, so only baud and stop bits show.
TEST_F(PortTableTest, TakesBaudAndStopBitsInTheirCallersCoding) {
  struct Case {
    uint32_t baud;
    uint8_t stopBits;
    speed_t speed;
    bool twoStopBits;
  };
  const Case cases[] = {{9600, 0, B9600, false},
                        {19200, 1, B19200, true},
                        {57600, 2, B57600, true},
                        {921600, 0, B921600, false}};
  TestPty& pty = ports.Add(3);
  for (const Case& c : cases) {
    ASSERT_NE(table.OpenPort(3, {c.baud, 0, c.stopBits, 8}), nullptr) << c.baud;
    termios settings = LineSettings(pty);
    EXPECT_EQ(cfgetospeed(&settings), c.speed) << c.baud;
    EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.twoStopBits) << "stop bits " << int(c.stopBits);
  }
}

TEST_F(PortTableTest, RefusedLineSettingsAreReportedAsSuchAndFreeThePort) {
  struct Case {
    uint32_t baud;
    uint8_t parity, stopBits, byteSize;
  };
  const Case cases[] = {{12345, 0, 2, 8}, {115200, 5, 2, 8}, {115200, 0, 3, 8}, {115200, 0, 2, 9}};
  ports.Add(0);
  for (const Case& c : cases) {
    PortFailure failure;
    EXPECT_EQ(table.OpenPort(0, {c.baud, c.parity, c.stopBits, c.byteSize}, false, &failure),
              nullptr);
    EXPECT_EQ(table.Record(0).isOpen, 0);
    EXPECT_EQ(failure.step, PortSetup::Refused) << c.baud;
    EXPECT_EQ(failure.systemMessage, std::strerror(EINVAL)) << c.baud;
  }
  EXPECT_NE(OpenLink(0), nullptr) << "a refused opening must not keep the device";
}

// The system's own words come back with a port that cannot be opened; a success leaves the
// failure as it was.
TEST_F(PortTableTest, AFailedOpeningKeepsTheSystemsMessage) {
  TestPty& pty = ports.Add(0);
  ports.Link(1, pty.path);
  ports.Link(2, ports.Folder() + "/nothing-here");
  ASSERT_NE(OpenLink(0), nullptr);
  // A held device is refused by the open (TIOCEXCL) or, for root, by the lock.
  const std::string held[] = {std::strerror(EBUSY), std::strerror(EWOULDBLOCK)};
  struct Case {
    int32_t index;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {1, {std::begin(held), std::end(held)}}, {2, {std::strerror(ENOENT)}}, {257, {""}}};
  for (const Case& c : cases) {
    PortFailure failure;
    EXPECT_EQ(table.OpenPort(c.index, {115200, 0, 2, 8}, false, &failure), nullptr) << c.index;
    EXPECT_EQ(failure.step, PortSetup::NotOpened) << c.index;
    EXPECT_NE(std::find(c.messages.begin(), c.messages.end(), failure.systemMessage),
              c.messages.end())
        << c.index << ": " << failure.systemMessage;
  }
  table.ClosePort(0);
  PortFailure untouched{PortSetup::NoState, "earlier"};
  ASSERT_NE(table.OpenPort(1, {115200, 0, 2, 8}, false, &untouched), nullptr);
  EXPECT_EQ(untouched.step, PortSetup::NoState);
}

TEST_F(PortTableTest, ADeviceHeldByAnotherOpeningCannotBeOpenedUntilItIsClosed) {
  TestPty& pty = ports.Add(0);
  ports.Link(4, pty.path);
  ASSERT_NE(OpenLink(0), nullptr);
  EXPECT_EQ(OpenLink(4), nullptr);
  EXPECT_EQ(table.Record(4).isOpen, 0);
  const uint8_t byte = 0x55;
  EXPECT_EQ(table.WritePort(0, &byte, 1), PortWrite::Sent) << "the holder keeps working";

  table.ClosePort(0);
  EXPECT_NE(OpenLink(4), nullptr);
}

TEST_F(PortTableTest, ReopeningKeepsThePortOpenAndClosingClosesIt) {
  TestPty& pty = ports.Add(1);
  ASSERT_NE(OpenLink(1), nullptr);
  ASSERT_NE(OpenLink(1), nullptr);
  EXPECT_TRUE(table.Record(1).isOpen);
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(table.WritePort(1, bytes, 3), PortWrite::Sent);
  EXPECT_EQ(ReadMaster(pty, 3), std::string("\x01\x02\x03"));

  table.ClosePort(1);
  EXPECT_FALSE(table.Record(1).isOpen);
  table.ClosePort(1);
  EXPECT_FALSE(table.Record(1).isOpen);
}

TEST_F(PortTableTest, Index256IsTheLastPortAndIndexesOutsideLeaveTheTableAlone) {
  ports.Add(256);
  PortRecord* record = OpenLink(256);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->index, 256);

  std::vector<PortRecord> before(table.Records().begin(), table.Records().end());
  for (int32_t index : {257, -1, 100000}) {
    EXPECT_EQ(OpenLink(index), nullptr);
    EXPECT_EQ(table.FlushPort(static_cast<int16_t>(index)), PortFlush::NotOpen);
    EXPECT_EQ(table.WritePort(index, reinterpret_cast<const uint8_t*>("x"), 1), PortWrite::Failed);
    uint8_t byte = 0;
    EXPECT_EQ(table.ReadPort(index, &byte, 1), PortRead{.failed = true});
    table.ClosePort(index);
  }
  EXPECT_EQ(std::memcmp(before.data(), table.Records().data(), sizeof(PortRecord) * before.size()),
            0);
}

TEST_F(PortTableTest, ClosedPortsGiveTheirClosedResults) {
  uint8_t buffer[4];
  EXPECT_EQ(table.FlushPort(5), PortFlush::NotOpen);
  EXPECT_EQ(table.WritePort(5, buffer, 1), PortWrite::Failed);
  EXPECT_EQ(table.ReadPort(5, buffer, 4), PortRead{.failed = true});
  EXPECT_FALSE(table.WaitPortInput(5, 10));
  table.SetResetLines(5, true);
  table.ClosePort(5);
  EXPECT_EQ(table.Record(5).isOpen, 0);

  table.Record(6).isOpen = 1;
  table.Record(6).handle = InvalidPortHandle;
  EXPECT_EQ(table.FlushPort(6), PortFlush::InvalidHandle);
  table.Record(6).isOpen = 0;
}

TEST_F(PortTableTest, WritesReachTheDeviceAndItsAnswersAreRead) {
  TestPty& pty = ports.Add(0);
  ASSERT_NE(OpenLink(0), nullptr);
  // A pseudo-terminal has no modem lines; the port still works.
  table.SetResetLines(0, true);
  EXPECT_EQ(table.FlushPort(0), PortFlush::Flushed);
  const uint8_t frame[] = {0x00, 0x7E, 0x40, 0x02, 0xAA, 0xBB};
  EXPECT_EQ(table.WritePort(0, frame, 6), PortWrite::Sent);
  EXPECT_EQ(ReadMaster(pty, 6), std::string(reinterpret_cast<const char*>(frame), 6));
  EXPECT_EQ(table.WritePort(0, nullptr, 0), PortWrite::Sent);

  uint8_t buffer[8];
  EXPECT_EQ(table.ReadPort(0, buffer, 8), PortRead{}) << "nothing waiting is not an error";
  ASSERT_EQ(write(pty.master, "KN", 2), 2);
  EXPECT_TRUE(table.WaitPortInput(0, 5000));
  int32_t got = 0;
  for (int tries = 0; got < 2 && tries < 100; ++tries) {
    const PortRead read = table.ReadPort(0, buffer + got, 8 - got);
    ASSERT_FALSE(read.failed);
    got += read.count;
    if (got < 2) table.WaitPortInput(0, 50);
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "KN");
}

TEST_F(PortTableTest, AWriteGivesUpWhenNobodyReadsTheLine) {
  TestPty& pty = ports.Add(0);
  ASSERT_NE(OpenLink(0), nullptr);
  uint8_t filler[1024] = {};
  int fd = static_cast<int>(table.Record(0).handle);
  while (write(fd, filler, sizeof filler) > 0) {
  }
  // The system goes on moving what the line holds to the far side in the background, which makes
  // room at a moment of its own choosing; held output keeps the line full for the whole write.
  ASSERT_EQ(tcflow(fd, TCOOFF), 0);
  EXPECT_EQ(table.WritePort(0, filler, 1), PortWrite::Failed);
  ASSERT_EQ(tcflow(fd, TCOON), 0);
  EXPECT_GT(ReadMaster(pty, 1).size(), 0u) << "the line itself is still there";
}

TEST_F(PortTableTest, ALostDeviceFailsReadsAndWaitsSleepOutTheirTime) {
  TestPty& pty = ports.Add(0);
  ASSERT_NE(OpenLink(0), nullptr);
  close(pty.master);
  pty.master = -1;
  uint8_t buffer[8];
  EXPECT_EQ(table.ReadPort(0, buffer, 8), PortRead{.failed = true});
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(table.WaitPortInput(0, 60));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
  EXPECT_EQ(table.WritePort(0, buffer, 1), PortWrite::Failed);
}

TEST_F(PortTableTest, DirectionControlDrainsExactlyTheEchoOfWhatWasSent) {
  TestPty& pty = ports.Add(0);
  ASSERT_NE(OpenLink(0, 1), nullptr);
  ASSERT_EQ(write(pty.master, "abcK", 4), 4);
  EXPECT_EQ(table.WritePort(0, reinterpret_cast<const uint8_t*>("abc"), 3), PortWrite::Sent);
  EXPECT_EQ(ReadMaster(pty, 3), "abc");

  EXPECT_EQ(table.WritePort(0, nullptr, 0), PortWrite::Sent) << "nothing sent, nothing drained";
  uint8_t buffer[8];
  ASSERT_TRUE(table.WaitPortInput(0, 2000));
  ASSERT_EQ(table.ReadPort(0, buffer, 8), PortRead{.count = 1});
  EXPECT_EQ(buffer[0], 'K');

  EXPECT_EQ(table.WritePort(0, reinterpret_cast<const uint8_t*>("z"), 1), PortWrite::Sent)
      << "a missing echo ends the drain after its tries";
}

TEST_F(PortTableTest, DevicePathsComeFromThePortFolderThenTheFixedRule) {
  ports.Add(6);
  EXPECT_EQ(table.PortDevicePath(6), ports.Folder() + "/com7");
  const std::pair<int32_t, const char*> fixed[] = {{0, "/dev/ttyS0"},
                                                   {31, "/dev/ttyS31"},
                                                   {32, "/dev/ttyUSB0"},
                                                   {63, "/dev/ttyUSB31"},
                                                   {64, "/dev/ttyACM0"},
                                                   {95, "/dev/ttyACM31"},
                                                   {96, ""},
                                                   {256, ""},
                                                   {257, ""},
                                                   {-1, ""}};
  for (auto [index, path] : fixed) EXPECT_EQ(table.PortDevicePath(index), path) << index;
}

// A device named on the command line is opened for its index in place of the port's own, until
// it is taken back.
TEST_F(PortTableTest, AGivenDeviceIsOpenedInPlaceOfThePortsOwn) {
  TestPty& own = ports.Add(0);
  TestPty& given = ports.Add(1);
  table.UsePortDevice(0, given.path);
  EXPECT_EQ(table.PortDevicePath(0), given.path);
  ASSERT_NE(OpenLink(0), nullptr);
  const uint8_t byte = 0x5A;
  ASSERT_EQ(table.WritePort(0, &byte, 1), PortWrite::Sent);
  EXPECT_EQ(ReadMaster(given, 1), "Z");
  EXPECT_EQ(ReadMaster(own, 1, 50), "");
  table.ClosePort(0);

  table.UsePortDevice(0, "");
  EXPECT_EQ(table.PortDevicePath(0), ports.Folder() + "/com1");
  table.UsePortDevice(257, given.path);
  EXPECT_EQ(table.PortDevicePath(257), "");
  table.UsePortDevice(3, given.path);
  const SerialPorts fresh;
  EXPECT_EQ(fresh.PortDevicePath(3), FixedDevicePath(3)) << "a fresh table knows no device given";
}

TEST(PortNames, TheDefaultPortFolderIsInTheUsersRuntimeFolder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = runtime ? runtime : "";
  unsetenv("KESTREL_PORTS");
  setenv("XDG_RUNTIME_DIR", "/run/user/4711", 1);
  ResetRuntimeFolder();
  EXPECT_EQ(PortFolder(), "/run/user/4711/kestrel/ports");
  EXPECT_EQ(PortLinkPath(0), "/run/user/4711/kestrel/ports/com1");
  unsetenv("XDG_RUNTIME_DIR");
  ResetRuntimeFolder();
  EXPECT_NE(PortFolder().find("/kestrel/ports"), std::string::npos);
  if (runtime) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  ResetRuntimeFolder();
}

TEST(PortNames, PortNamesReadInAnyLetterCase) {
  const std::pair<const char*, int32_t> cases[] = {
      {"COM1", 0},   {"com7", 6},   {"Com257", 256}, {"COM258", -1}, {"COM0", -1},
      {"COM", -1},   {"COM1x", -1}, {"LPT1", -1},    {"", -1},       {"COM-1", -1},
      {"COM007", 6}, {"COMM1", -1}, {"CMO1", -1},    {"COM1C", -1},  {"COM4294967297", -1}};
  for (auto [name, index] : cases) EXPECT_EQ(PortIndexFromName(name), index) << name;
  EXPECT_EQ(PortName(9), "COM10");
  EXPECT_TRUE(SamePortName("com7", "COM7"));
  EXPECT_FALSE(SamePortName("COM7", "COM70"));
  EXPECT_FALSE(SamePortName("COM7", "COM8"));
}

}  // namespace
