// The UDP notifier, the same on both platforms: the command-line switch, the bound port, the
// busy-port error, datagrams read and dropped, and the outcome record that every ShowStatus
// prepares.
#include "notifier/notifier.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tests/notifier/udp_probe.h"
#include "ui/status.h"

namespace {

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
  intptr_t taken = BindUdp(0);
  ASSERT_GE(taken, 0);
  UdpDataHandler handler(BoundPort(taken));
  try {
    handler.Activate();
    ADD_FAILURE() << "a busy port must not bind";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(handler.active);
  CloseUdp(taken);
}

TEST_F(NotifierTest, DatagramsAreIgnored) {
  Start({"kestrel-updater", "\\P"});
  ASSERT_NE(Notifier(), nullptr);
  SendDatagrams(NotifierPort, 50, 1400);
  EXPECT_EQ(Notifier()->record, OutcomeRecord{});
  EXPECT_TRUE(PortIsBound(NotifierPort));
  ResetNotifier();
  EXPECT_FALSE(PortIsBound(NotifierPort)) << "the listener still ends and gives the port back";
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
