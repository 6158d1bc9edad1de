// The desktop program of each example build under Wine on Xvfb: its window (saved as a
// screenshot in the build tree), the port it stores in the registry when it closes, the one
// instance the named mutex allows, and UDP port 3004 held only with the notifier switch.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/processes.h"
#include "tests/wine/wine_session.h"
#include "tests/wine/x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint16_t NotifierPort = 3004;
// A point of the first item of a window's menu bar, in the window's pixels: without a window
// manager Wine draws no caption, so the menu bar is the window's top row.
constexpr int ChangePortX = 20;
constexpr int MenuBarY = 9;
// Drawn, a main window's texts (and logo) give it dozens of colours or more, a dialog's texts over
// ten; before its controls are drawn a window is two or three flat greys.
constexpr int WindowColours = 16;
constexpr int DialogColours = 8;

struct DesktopBuild {
  const char* name;
  const char* titlePattern;
  const char* settingsKey;
};

void PrintTo(const DesktopBuild& build, std::ostream* out) {
  *out << build.name;
}

const DesktopBuild Updater{"updater", "^Updater 2\\.7 - ", "HKLM\\Software\\Palvex\\Kestrel"};
const DesktopBuild Upgrade{"upgrade", "^Upgrade 1\\.1 - ", "HKLM\\Software\\Dravik\\Upgrade"};
const DesktopBuild Loader{"loader", "^Loader 1\\.0 - ", "HKLM\\Software\\Velloro\\Loader"};
const std::vector<DesktopBuild> Builds{Updater, Upgrade, Loader};

// Whether some socket holds the UDP port on any local address: then ours cannot bind it.
bool UdpPortIsBound(uint16_t port) {
  const int probe = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
  close(probe);
  return bound;
}

void SendDatagram(uint16_t port) {
  const int sender = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const char datagram[] = "\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x04";
  sendto(sender, datagram, sizeof datagram - 1, 0, reinterpret_cast<sockaddr*>(&address),
         sizeof address);
  close(sender);
}

class WindowsDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-wine-XXXXXX";
    dir = mkdtemp(pattern);
    display = std::make_unique<XDisplay>(dir + "/x");
    ASSERT_NE(display->name(), "") << "Xvfb did not start";
    wine = std::make_unique<WineSession>(dir + "/wine", display->name());
    ASSERT_EQ(wine->error(), "");
    fs::create_directories(SCREENSHOTS);
  }
  void TearDown() override {
    wine.reset();
    display.reset();
    fs::remove_all(dir);
  }

  pid_t Start(const DesktopBuild& build, const std::vector<std::string>& args = {}) {
    const std::string program = WindowsProgram(std::string("kestrel-") + build.name + ".exe");
    EXPECT_NE(program, "") << "no kestrel-" << build.name << ".exe in " WINDOWS_PROGRAMS;
    return wine->Start(program, args, dir + "/" + build.name + ".out");
  }

  // Asks every window of the build's program to close, as the system does at log-off.
  void Close(const DesktopBuild& build) {
    wine->Tool({"taskkill", "/im", std::string("kestrel-") + build.name + ".exe"});
  }

  std::string Output(const DesktopBuild& build) {
    return ReadOutput(dir + "/" + build.name + ".out");
  }

  std::string dir;
  std::unique_ptr<XDisplay> display;
  std::unique_ptr<WineSession> wine;
};

class EachDesktopBuild : public WindowsDesktop,
                         public ::testing::WithParamInterface<DesktopBuild> {};

// On a first run no key exists; closing the window creates the build's own key with port 0.
TEST_P(EachDesktopBuild, ShowsItsWindowAndStoresItsPortOnClose) {
  const DesktopBuild& build = GetParam();
  const pid_t program = Start(build);
  const std::string window = display->FindWindow(build.titlePattern);
  ASSERT_NE(window, "") << Output(build);
  EXPECT_TRUE(display->Screenshot(
      window, std::string(SCREENSHOTS "/kestrel-") + build.name + ".png", WindowColours));
  Close(build);
  EXPECT_EQ(WaitExit(program, 30s), 0) << Output(build);
  const ProgramRun stored = wine->Tool({"reg", "query", build.settingsKey, "/v", "com"});
  EXPECT_EQ(stored.status, 0) << stored.output;
  EXPECT_TRUE(std::regex_search(stored.output, std::regex("com\\s+REG_SZ\\s+0\n")))
      << stored.output;
  for (const DesktopBuild& other : Builds) {
    if (other.settingsKey == build.settingsKey) continue;
    EXPECT_NE(wine->Tool({"reg", "query", other.settingsKey}).status, 0) << other.settingsKey;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, EachDesktopBuild, ::testing::ValuesIn(Builds),
                         [](const ::testing::TestParamInfo<DesktopBuild>& info) {
                           return info.param.name;
                         });

// The Updater window's menu bar starts with "Change port", which opens the Setup dialog.
TEST_F(WindowsDesktop, ChangePortOpensTheSetupDialog) {
  const pid_t program = Start(Updater);
  const std::string window = display->FindWindow(Updater.titlePattern);
  ASSERT_NE(window, "") << Output(Updater);
  ASSERT_TRUE(display->Click(window, ChangePortX, MenuBarY));
  const std::string setup = display->FindWindow("^Setup$");
  ASSERT_NE(setup, "") << Output(Updater);
  EXPECT_TRUE(display->Screenshot(setup, SCREENSHOTS "/setup.png", DialogColours));
  Close(Updater);
  EXPECT_EQ(WaitExit(program, 30s), 0) << Output(Updater);
}

// The second copy finds the mutex, says so in a box captioned with the Updater title and ends
// with code 0 once the box is closed; the first copy runs on.
TEST_F(WindowsDesktop, SecondCopyIsRefusedWhileTheFirstRuns) {
  const pid_t first = Start(Loader);
  const std::string firstWindow = display->FindWindow(Loader.titlePattern);
  ASSERT_NE(firstWindow, "") << Output(Loader);
  const pid_t second = Start(Updater);
  const std::string notice = display->FindWindow(Updater.titlePattern);
  ASSERT_NE(notice, "") << Output(Updater);
  EXPECT_TRUE(display->Screenshot(notice, SCREENSHOTS "/second-instance.png", DialogColours));
  Close(Updater);
  EXPECT_EQ(WaitExit(second, 30s), 0) << Output(Updater);
  EXPECT_TRUE(display->HasWindow(Loader.titlePattern));
  EXPECT_EQ(WaitExit(first, 0ms), -1) << "the first copy ended";
}

struct NotifierCase {
  const char* name;
  DesktopBuild build;
  std::vector<std::string> args;
  bool bound;
};

void PrintTo(const NotifierCase& c, std::ostream* out) {
  *out << c.name;
}

class NotifierSwitch : public WindowsDesktop, public ::testing::WithParamInterface<NotifierCase> {};

// The port is bound once the window is up and stays bound while datagrams come in.
TEST_P(NotifierSwitch, HoldsUdpPort3004OnlyInTheUpdaterAndUpgradeWindows) {
  const NotifierCase& c = GetParam();
  ASSERT_FALSE(UdpPortIsBound(NotifierPort)) << "UDP 3004 is held by another program";
  const pid_t program = Start(c.build, c.args);
  const std::string window = display->FindWindow(c.build.titlePattern);
  ASSERT_NE(window, "") << Output(c.build);
  EXPECT_EQ(UdpPortIsBound(NotifierPort), c.bound);
  SendDatagram(NotifierPort);
  EXPECT_EQ(display->FindWindow(c.build.titlePattern, 1s), window);
  EXPECT_EQ(UdpPortIsBound(NotifierPort), c.bound);
  Close(c.build);
  EXPECT_EQ(WaitExit(program, 30s), 0) << Output(c.build);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, NotifierSwitch,
    ::testing::Values(NotifierCase{"Updater", Updater, {"\\P"}, true},
                      NotifierCase{"UpgradeLowerCase", Upgrade, {"\\p"}, true},
                      NotifierCase{"Loader", Loader, {"\\P"}, false},
                      NotifierCase{"UpdaterWithoutSwitch", Updater, {}, false},
                      NotifierCase{"UpdaterLongerArgument", Updater, {"\\PX"}, false}),
    [](const ::testing::TestParamInfo<NotifierCase>& info) { return info.param.name; });

}  // namespace
