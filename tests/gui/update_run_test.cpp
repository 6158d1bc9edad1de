// Whole updates in the drawn windows against kestrel-device: the buttons as the operator sees
// them while the update runs and after it, the outcome, and a stop pressed during the search.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "forms/qt/qt_widgets.h"
#include "tests/e2e/processes.h"
#include "tests/gui/gui_test.h"
#include "ui/loader_window.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/window_instances.h"

namespace {

using namespace std::chrono_literals;

// What the operator sees of the two buttons: shown and enabled, each.
struct Buttons {
  bool first, second;
  bool operator==(const Buttons&) const = default;
};

class UpdateRun : public GuiTest {
 protected:
  void TearDown() override {
    if (device > 0) {
      kill(device, SIGTERM);
      WaitExit(device, 5s);
    }
    if (silentPort >= 0) close(silentPort);
    GuiTest::TearDown();
  }

  // A simulated dsPIC33 that the carried 16-bit image suits, linked as COM1.
  void StartDevice() {
    device = Spawn({KESTREL_DEVICE, "--chip", "254", "--version", "9", "--print", "16", "--prep",
                    "0x11", "--link", "COM1", "--stay"},
                   {"KESTREL_PORTS=" + folder + "/ports"}, folder + "/device.log");
    WaitForLink();
  }
  // COM1 as a pseudo-terminal whose far side never answers.
  void LinkSilentPort() {
    int device = -1;
    char name[128];
    ASSERT_EQ(openpty(&silentPort, &device, name, nullptr, nullptr), 0);
    close(device);
    std::filesystem::create_symlink(name, folder + "/ports/com1");
  }
  void WaitForLink() {
    for (int i = 0; i < 100 && !std::filesystem::exists(folder + "/ports/com1"); ++i)
      std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(folder + "/ports/com1")) << "kestrel-device did not start";
  }

  // Presses the first button and notes each new look of the buttons while the update runs (the
  // engine processes messages at least every 5 ms) and right after each act of the operator.
  std::vector<Buttons> PressAndWatch(TButton& start, std::function<Buttons()> look,
                                     std::function<void(const Buttons&)> operatorActs = nullptr) {
    std::vector<Buttons> seen;
    auto note = [&] {
      Buttons now = look();
      if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
      return now;
    };
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      Buttons now = note();
      if (operatorActs) {
        operatorActs(now);
        note();
      }
    });
    watcher.start();
    As<QPushButton>(start).click();
    watcher.stop();
    note();
    return seen;
  }

  pid_t device = -1;
  int silentPort = -1;
};

TEST_F(UpdateRun, UpdaterSwapsUpdateForStopWhileRunningAndShowsProgramOk) {
  StartDevice();
  StartVariant(WindowVariant::Updater);
  auto look = [this] {
    return Buttons{Widget(Form1->Button1).isVisible(), Widget(Form1->Button2).isVisible()};
  };
  std::vector<Buttons> seen = PressAndWatch(Form1->Button1, look);
  EXPECT_EQ(seen.front(), (Buttons{false, true})) << "running: Stop in place of Update";
  EXPECT_EQ(seen.back(), (Buttons{true, false})) << "idle again";
  EXPECT_EQ(As<QLabel>(Form1->Label2).text(), " Program Ok ");
  EXPECT_EQ(Rgb(PixelAt(Form1->Label2, 1, 1)), 0x008000u);
  EXPECT_TRUE(Widget(Form1->Label3).isVisible()) << "the device's identification is shown";
}

TEST_F(UpdateRun, UpgradeSwapsStartForStopWhileRunning) {
  StartDevice();
  StartVariant(WindowVariant::Upgrade);
  auto look = [this] {
    return Buttons{Widget(Form5->Button1).isVisible(), Widget(Form5->Button2).isVisible()};
  };
  std::vector<Buttons> seen = PressAndWatch(Form5->Button1, look);
  EXPECT_EQ(seen.front(), (Buttons{false, true}));
  EXPECT_EQ(seen.back(), (Buttons{true, false}));
  EXPECT_EQ(As<StatusBarWidget>(Form5->StatusBar1).Panel(1)->text(), "Program OK");
}

TEST_F(UpdateRun, LoaderEnablesAbortWhileRunningAndShowsSuccessInGreen) {
  StartDevice();
  StartVariant(WindowVariant::Loader);
  auto look = [this] {
    return Buttons{Widget(Form6->Button1).isEnabled(), Widget(Form6->Button2).isEnabled()};
  };
  std::vector<Buttons> seen = PressAndWatch(Form6->Button1, look);
  EXPECT_EQ(seen.front(), (Buttons{false, true}));
  EXPECT_EQ(seen.back(), (Buttons{true, false}));
  EXPECT_EQ(As<QLabel>(Form6->Label1).text(), "Successfully updated");
  EXPECT_EQ(Rgb(Widget(Form6->Label1).palette().color(QPalette::WindowText)), 0x008000u);
}

TEST_F(UpdateRun, StopDuringTheSearchHidesBothButtonsUntilTheAbortIsShown) {
  LinkSilentPort();
  StartVariant(WindowVariant::Updater);
  auto look = [this] {
    return Buttons{Widget(Form1->Button1).isVisible(), Widget(Form1->Button2).isVisible()};
  };
  bool pressed = false;
  std::vector<Buttons> seen = PressAndWatch(Form1->Button1, look, [&](const Buttons& now) {
    if (!pressed && now == Buttons{false, true}) {
      pressed = true;
      As<QPushButton>(Form1->Button2).click();
    }
  });
  EXPECT_TRUE(pressed);
  EXPECT_EQ(seen, (std::vector<Buttons>{{false, true}, {false, false}, {true, false}}));
  EXPECT_EQ(As<QLabel>(Form1->Label2).text(), " User Abort !! ");
  EXPECT_EQ(Rgb(PixelAt(Form1->Label2, 1, 1)), 0xFF0000u);
}

}  // namespace
