// The UDP notifier: the command-line switch, the bound port, the busy-port error and the outcome
// record that every ShowStatus prepares.
#include "notifier/notifier.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "ui/status.h"

namespace {

// Binds a UDP socket to the port on the default local address; -1 when the port is taken.
int BindUdp(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

bool PortIsBound(uint16_t port) {
  int fd = BindUdp(port);
  if (fd >= 0) close(fd);
  return fd < 0;
}

uint16_t BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

class NotifierTest : public ::testing::Test {
 protected:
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

TEST_F(NotifierTest, SwitchInEitherCaseBindsPort3004ForTheRun) {
  for (const char* notifierSwitch : {"\\P", "\\p"}) {
    ResetNotifier();
    ASSERT_FALSE(PortIsBound(NotifierPort)) << "port 3004 is used by another program";
    Start({"kestrel-updater", notifierSwitch});
    ASSERT_NE(Notifier(), nullptr) << notifierSwitch;
    EXPECT_TRUE(Notifier()->active);
    EXPECT_EQ(Notifier()->defaultPort, 3004);
    EXPECT_TRUE(PortIsBound(NotifierPort)) << notifierSwitch;
  }
  ResetNotifier();
  EXPECT_FALSE(PortIsBound(NotifierPort)) << "the port is released with the handler";
}

TEST_F(NotifierTest, AnyOtherCommandLineOpensNoSocket) {
  std::vector<std::vector<const char*>> commandLines = {
      {"kestrel-updater"},      {"kestrel-updater", "/P"}, {"kestrel-updater", "\\Px"},
      {"kestrel-updater", "P"}, {"kestrel-updater", ""},   {"kestrel-updater", "-x", "\\P"},
  };
  for (auto& args : commandLines) {
    Start(args);
    EXPECT_EQ(Notifier(), nullptr) << args.size() << " arguments";
  }
  SetNotifierCommandLine(0, nullptr);
  StartNotifierIfRequested();
  EXPECT_EQ(Notifier(), nullptr);
  EXPECT_FALSE(PortIsBound(NotifierPort));
}

TEST_F(NotifierTest, BusyPortRaisesTheBindError) {
  int taken = BindUdp(0);
  ASSERT_GE(taken, 0);
  UdpDataHandler handler(BoundPort(taken));
  try {
    handler.Activate();
    ADD_FAILURE() << "a busy port must not bind";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(handler.active);
  close(taken);
}

TEST_F(NotifierTest, DatagramsAreIgnored) {
  Start({"kestrel-updater", "\\P"});
  ASSERT_NE(Notifier(), nullptr);
  int sender = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(NotifierPort);
  std::vector<char> datagram(1400, 'x');
  for (int i = 0; i < 50; ++i)
    sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
           sizeof to);
  close(sender);
  EXPECT_EQ(Notifier()->record, OutcomeRecord{});
  EXPECT_TRUE(PortIsBound(NotifierPort));
}

TEST_F(NotifierTest, EveryShowStatusPreparesTheOutcomeRecord) {
  Start({"kestrel-updater", "\\P"});
  ASSERT_NE(Notifier(), nullptr);
  ShowStatus(" Program Ok ", clGreen, 1);
  EXPECT_EQ(Notifier()->record, (OutcomeRecord{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4}));
  ShowStatus("Invalid Port Com", clRed, 0);
  EXPECT_EQ(Notifier()->record, (OutcomeRecord{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}));
}

TEST(OutcomeRecord, WidensTheOutcomeToABigEndianWord) {
  EXPECT_EQ(MakeOutcomeRecord(0xFF), (OutcomeRecord{0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 4}));
}

}  // namespace
