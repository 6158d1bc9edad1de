// The port table on Windows against lines of pseudo-terminals (tests/serial/win32_test_lines.py):
// the device settings, queues' time-outs and paths of opened ports, absent ports, bytes both ways,
// reply waits that wake on the first byte without losing it, a full line and a lost device.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// windows.h first: the rest may use its types.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system_error.h"
#include "serial/port_table.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int32_t LinkPort = 3;
constexpr int32_t PeerPort = 4;

// The device paths of a line variable of the environment, empty when it is not set.
std::vector<std::string> Lines(const char* variable) {
  const char* value = std::getenv(variable);
  std::vector<std::string> lines;
  std::istringstream words(value ? value : "");
  for (std::string path; words >> path;) lines.push_back(path);
  return lines;
}

// A Unix device path as Wine opens it from a Windows program.
std::string FromUnix(const std::string& path) {
  return "\\\\?\\unix" + path;
}

class PortTableWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    link = Lines("KESTREL_TEST_LINK");
    if (link.size() != 2) GTEST_SKIP() << "run through tests/serial/win32_test_lines.py";
  }

  HANDLE PortHandle(int32_t index) { return reinterpret_cast<HANDLE>(table.Record(index).handle); }

  // Everything that arrives within the time, in order.
  std::string ReadFor(int32_t index, size_t wanted, std::chrono::milliseconds time) {
    std::string got;
    const auto end = Clock::now() + time;
    while (got.size() < wanted && Clock::now() < end) {
      uint8_t buffer[64];
      table.WaitPortInput(index, 5);
      const PortRead read = table.ReadPort(index, buffer, sizeof buffer);
      if (read.count > 0) got.append(reinterpret_cast<char*>(buffer), read.count);
    }
    return got;
  }

  PortRecord* OpenLine(int32_t index, const std::string& unixPath, bool directionControl = false) {
    table.UsePortDevice(index, FromUnix(unixPath));
    return table.OpenPort(index, {115200, 0, 2, 8}, directionControl);
  }
  // Both ends of the link: the port under test and its peer.
  void OpenLink() {
    ASSERT_NE(OpenLine(LinkPort, link[0]), nullptr);
    ASSERT_NE(OpenLine(PeerPort, link[1]), nullptr);
  }
  void Send(int32_t index, const std::string& bytes) {
    ASSERT_EQ(table.WritePort(index, reinterpret_cast<const uint8_t*>(bytes.data()),
                              static_cast<int32_t>(bytes.size())),
              PortWrite::Sent);
  }

  std::vector<std::string> link;
  SerialPorts table;
};

// Wine takes the line settings it reports from the terminal's own settings, where a
// pseudo-terminal keeps no modem-line control and no parity: only what it keeps is checked.
TEST_F(PortTableWin32, OpensWithTheDeviceLinksSettingsAndReadsThatReturnAtOnce) {
  ASSERT_EQ(OpenLine(LinkPort, link[0]), &table.Record(LinkPort));
  DCB state{};
  state.DCBlength = sizeof state;
  ASSERT_TRUE(GetCommState(PortHandle(LinkPort), &state));
  EXPECT_EQ(state.BaudRate, 115200u);
  EXPECT_EQ(state.ByteSize, 8);
  EXPECT_EQ(state.Parity, NOPARITY);
  EXPECT_EQ(state.StopBits, TWOSTOPBITS);
  EXPECT_EQ(state.fOutxCtsFlow + state.fOutxDsrFlow + state.fOutX + state.fInX, 0u)
      << "no flow control";
  COMMTIMEOUTS timeouts{};
  ASSERT_TRUE(GetCommTimeouts(PortHandle(LinkPort), &timeouts));
  EXPECT_EQ(timeouts.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 10u);
  EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 1000u);
}

TEST_F(PortTableWin32, RefusedLineSettingsCloseThePortWithTheSystemsMessage) {
  table.UsePortDevice(LinkPort, FromUnix(link[0]));
  PortFailure failure;
  EXPECT_EQ(table.OpenPort(LinkPort, {115200, 0, 2, 9}, false, &failure), nullptr)
      << "nine data bits";
  EXPECT_EQ(failure.step, PortSetup::Refused);
  EXPECT_FALSE(failure.systemMessage.empty());
  EXPECT_EQ(table.Record(LinkPort).isOpen, 0);
  EXPECT_NE(OpenLine(LinkPort, link[0]), nullptr) << "the refused opening left the line free";
}

TEST_F(PortTableWin32, EveryIndexOpensItsComDeviceAndAnAbsentOneFailsWithTheSystemsText) {
  EXPECT_EQ(table.PortDevicePath(0), "\\\\.\\COM1");
  EXPECT_EQ(table.PortDevicePath(9), "\\\\.\\COM10");
  EXPECT_EQ(table.PortDevicePath(MaxPortIndex), "\\\\.\\COM257");
  EXPECT_EQ(table.PortDevicePath(MaxPortIndex + 1), "");
  EXPECT_EQ(table.PortDevicePath(-1), "");

  PortFailure failure;
  EXPECT_EQ(table.OpenPort(200, {115200, 0, 2, 8}, false, &failure), nullptr) << "no COM201 here";
  EXPECT_EQ(failure.step, PortSetup::NotOpened);
  EXPECT_EQ(failure.systemMessage, SystemErrorText(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(table.Record(200).isOpen, 0);
  EXPECT_EQ(table.FlushPort(200), PortFlush::NotOpen);
}

TEST_F(PortTableWin32, BytesCrossTheLinkBothWaysAndThoseFromBeforeTheOpeningAreDropped) {
  ASSERT_NE(OpenLine(PeerPort, link[1]), nullptr);
  Send(PeerPort, "stale");
  std::this_thread::sleep_for(200ms);
  ASSERT_NE(OpenLine(LinkPort, link[0]), nullptr);
  // A pseudo-terminal has no modem lines; the port still works.
  table.SetResetLines(LinkPort, true);
  EXPECT_EQ(table.FlushPort(LinkPort), PortFlush::Flushed);
  uint8_t buffer[8];
  EXPECT_EQ(table.ReadPort(LinkPort, buffer, sizeof buffer), PortRead{})
      << "nothing waiting is not an error";
  EXPECT_FALSE(table.WaitPortInput(LinkPort, 50));
  Send(LinkPort, std::string("\x00\x7E\x40\x02\xAA\xBB", 6));
  EXPECT_EQ(ReadFor(PeerPort, 6, 2s), std::string("\x00\x7E\x40\x02\xAA\xBB", 6));
  Send(PeerPort, "KN");
  EXPECT_EQ(ReadFor(LinkPort, 2, 2s), "KN");
  EXPECT_EQ(table.WritePort(LinkPort, nullptr, 0), PortWrite::Sent);
}

// The wait takes the first byte from the driver to learn that it came: the next read must still
// begin with it.
TEST_F(PortTableWin32, AWaitWakesOnTheFirstByteAndTheReadsKeepEveryByteInOrder) {
  OpenLink();
  std::thread answer([this] {
    std::this_thread::sleep_for(100ms);
    Send(PeerPort, "VK");
  });
  const auto start = Clock::now();
  const bool woke = table.WaitPortInput(LinkPort, 5000);
  const auto waited = Clock::now() - start;
  answer.join();
  EXPECT_TRUE(woke);
  EXPECT_LT(waited, 2500ms) << "the wait ends with the byte, not with its time";
  EXPECT_TRUE(table.WaitPortInput(LinkPort, 5000)) << "a byte taken by a wait is still waiting";
  EXPECT_EQ(ReadFor(LinkPort, 2, 2s), "VK");

  COMMTIMEOUTS timeouts{};
  ASSERT_TRUE(GetCommTimeouts(PortHandle(LinkPort), &timeouts));
  EXPECT_EQ(timeouts.ReadIntervalTimeout, MAXDWORD) << "reads return at once again";
  EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 0u);

  const auto quietStart = Clock::now();
  EXPECT_FALSE(table.WaitPortInput(LinkPort, 60));
  EXPECT_GE(Clock::now() - quietStart, 55ms) << "a quiet line takes the whole time";
}

// The engine counts its waits in 5 ms slices: a slice that ends early shortens every time-out.
TEST_F(PortTableWin32, AQuietLineKeepsEveryShortWaitToItsFullTime) {
  OpenLink();
  for (int slice = 0; slice < 40; ++slice) {
    const auto start = Clock::now();
    EXPECT_FALSE(table.WaitPortInput(LinkPort, 5));
    ASSERT_GE(Clock::now() - start, 5ms) << "slice " << slice;
  }
}

TEST_F(PortTableWin32, DirectionControlDrainsTheEchoWithoutLosingTheAnswer) {
  OpenLink();
  table.ClosePort(LinkPort);
  ASSERT_NE(OpenLine(LinkPort, link[0], 1), nullptr);
  Send(PeerPort, "abcK");
  ASSERT_TRUE(table.WaitPortInput(LinkPort, 2000)) << "a waited byte comes first in the drain";
  Send(LinkPort, "abc");
  EXPECT_EQ(ReadFor(PeerPort, 3, 2s), "abc");
  EXPECT_EQ(ReadFor(LinkPort, 1, 2s), "K");
}

TEST_F(PortTableWin32, AWriteOnAFullLineGivesUpAfterItsTime) {
  const std::vector<std::string> stalled = Lines("KESTREL_TEST_STALLED");
  ASSERT_EQ(stalled.size(), 1u);
  ASSERT_NE(OpenLine(LinkPort, stalled[0]), nullptr);
  std::this_thread::sleep_for(500ms);  // the line fills up again after the opening emptied it
  const auto start = Clock::now();
  const uint8_t byte = 0xC2;
  EXPECT_EQ(table.WritePort(LinkPort, &byte, 1), PortWrite::Failed);
  EXPECT_GE(Clock::now() - start, 900ms) << "one second and 10 ms a byte";
}

TEST_F(PortTableWin32, ALostDeviceNeverMakesAWaitReturnEarly) {
  const std::vector<std::string> hangup = Lines("KESTREL_TEST_HANGUP");
  ASSERT_EQ(hangup.size(), 1u);
  ASSERT_NE(OpenLine(LinkPort, hangup[0]), nullptr);
  Send(LinkPort, "x");
  std::this_thread::sleep_for(300ms);
  uint8_t buffer[8];
  EXPECT_EQ(table.ReadPort(LinkPort, buffer, sizeof buffer).count, 0);
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    EXPECT_FALSE(table.WaitPortInput(LinkPort, 60));
    EXPECT_GE(Clock::now() - start, 55ms);
  }
}

}  // namespace
