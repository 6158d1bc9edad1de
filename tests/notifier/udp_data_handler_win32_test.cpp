// The UDP listener on Winsock: the switch binds port 3004 for the run, a busy port raises the
// bind error, datagrams are read and dropped, and the listener gives the port back when it ends.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <winsock2.h>
// winsock2.h first: windows.h would otherwise bring in the old winsock.h.
#include <windows.h>
// The Windows headers first: the rest may use their types.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "notifier/notifier.h"
#include "ui/status.h"

namespace {

// Binds a UDP socket to the port on the default local address; INVALID_SOCKET when it is taken.
SOCKET BindUdp(uint16_t port) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return s;
  closesocket(s);
  return INVALID_SOCKET;
}

bool PortIsBound(uint16_t port) {
  SOCKET s = BindUdp(port);
  if (s != INVALID_SOCKET) closesocket(s);
  return s == INVALID_SOCKET;
}

uint16_t BoundPort(SOCKET s) {
  sockaddr_in address{};
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

class UdpDataHandlerWin32 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  void SetUp() override {
    ResetStatusState();
    ResetNotifier();
  }
  void TearDown() override { ResetNotifier(); }
  void Start(std::vector<const char*> args) {
    SetNotifierCommandLine(static_cast<int>(args.size()), args.data());
    StartNotifierIfRequested();
  }
};

TEST_F(UdpDataHandlerWin32, TheSwitchBindsPort3004UntilTheNotifierEnds) {
  for (const char* notifierSwitch : {"\\P", "\\p"}) {
    ResetNotifier();
    ASSERT_FALSE(PortIsBound(NotifierPort)) << "port 3004 is used by another program";
    Start({"kestrel-updater.exe", notifierSwitch});
    ASSERT_NE(Notifier(), nullptr) << notifierSwitch;
    EXPECT_TRUE(Notifier()->active);
    EXPECT_TRUE(PortIsBound(NotifierPort)) << notifierSwitch;
  }
  ResetNotifier();
  EXPECT_FALSE(PortIsBound(NotifierPort)) << "the listener ended and gave the port back";
  Start({"kestrel-updater.exe", "\\Px"});
  EXPECT_EQ(Notifier(), nullptr);
  EXPECT_FALSE(PortIsBound(NotifierPort));
}

TEST_F(UdpDataHandlerWin32, ABusyPortRaisesTheBindError) {
  SOCKET taken = BindUdp(0);
  ASSERT_NE(taken, INVALID_SOCKET);
  UdpDataHandler handler(BoundPort(taken));
  try {
    handler.Activate();
    ADD_FAILURE() << "a busy port must not bind";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(handler.active);
  closesocket(taken);
}

TEST_F(UdpDataHandlerWin32, DatagramsChangeNothingAndTheListenerStillEnds) {
  Start({"kestrel-updater.exe", "\\P"});
  ASSERT_NE(Notifier(), nullptr);
  SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(NotifierPort);
  std::vector<char> datagram(1400, 'x');
  for (int i = 0; i < 50; ++i) {
    sendto(sender, datagram.data(), static_cast<int>(datagram.size()), 0,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  closesocket(sender);
  EXPECT_EQ(Notifier()->record, OutcomeRecord{});
  EXPECT_TRUE(PortIsBound(NotifierPort));
  ResetNotifier();
  EXPECT_FALSE(PortIsBound(NotifierPort));
}

}  // namespace
