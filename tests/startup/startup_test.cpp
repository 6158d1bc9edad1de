// Start-up on the headless backend: the windows of each variant in their order, the message loop,
// the single-instance lock and the second instance, and a failure while a window is built.
#include "app/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/identity.h"
#include "app/startup_lock.h"
#include "engine/programming_run.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/search.h"
#include "forms/application.h"
#include "forms/headless/headless.h"
#include "images/region_table.h"
#include "notifier/notifier.h"
#include "platform/runtime_folder.h"
#include "serial/port_paths_posix.h"
#include "tests/support/program_state.h"
#include "ui/loader_window.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/version_dialog.h"
#include "ui/window_instances.h"

namespace fs = std::filesystem;

namespace {

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = (fs::temp_directory_path() / "kestrel-startup-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    fs::create_directories(folder + "/run");
    fs::create_directories(folder + "/ports");
    setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    setenv("KESTREL_SETTINGS_ROOT", (folder + "/settings").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("KESTREL_PORTS", (folder + "/ports").c_str(), 1);
    ResetProgramState();
  }
  void TearDown() override {
    ResetProgramState();
    fs::remove_all(folder);
  }

  // Runs the program with an operator who looks at the windows and then closes the main window.
  int RunAndClose(std::vector<const char*> args = {"kestrel-updater"}) {
    ScheduleAction([this] {
      seenWhileRunning = WindowsNow();
      if (Application.mainForm) Application.mainForm->Close();
    });
    return RunProgram(static_cast<int>(args.size()), args.data());
  }

  struct Windows {
    bool form1 = false, form3 = false, form4 = false, form5 = false, form6 = false;
    bool form1Shown = false, form3Shown = false, form4Shown = false;
    TForm* main = nullptr;
  };
  static Windows WindowsNow() {
    return {Form1 != nullptr,        Form3 != nullptr,        Form4 != nullptr,
            Form5 != nullptr,        Form6 != nullptr,        Form1 && Form1->visible,
            Form3 && Form3->visible, Form4 && Form4->visible, Application.mainForm};
  }

  std::string folder;
  Windows seenWhileRunning;
};

TEST_F(Startup, RunsTheUpdaterWindowUntilItClosesAndExitsWithZero) {
  ASSERT_EQ(ChooseWindowVariant(), WindowVariant::Updater) << "linked with the updater build";
  EXPECT_EQ(RunAndClose(), 0);
  EXPECT_TRUE(seenWhileRunning.form1 && seenWhileRunning.form3 && seenWhileRunning.form4);
  EXPECT_FALSE(seenWhileRunning.form5 || seenWhileRunning.form6);
  EXPECT_TRUE(seenWhileRunning.form1Shown);
  EXPECT_FALSE(seenWhileRunning.form3Shown || seenWhileRunning.form4Shown);
  EXPECT_EQ(Form1, nullptr) << "the windows are gone after the loop";
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::Acquired) << "the lock is released at exit";
}

TEST_F(Startup, TheVariantsMainWindowIsCreatedFirstAndBecomesTheMainWindow) {
  struct Case {
    WindowVariant variant;
    TForm* (*mainWindow)();
  } cases[] = {
      {WindowVariant::Updater, [] { return static_cast<TForm*>(Form1); }},
      {WindowVariant::Upgrade, [] { return static_cast<TForm*>(Form5); }},
      {WindowVariant::Loader, [] { return static_cast<TForm*>(Form6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.variant));
    CreateWindows(c.variant);
    Windows created = WindowsNow();
    ASSERT_NE(c.mainWindow(), nullptr);
    EXPECT_EQ(created.main, c.mainWindow());
    EXPECT_TRUE(created.form1 && created.form3 && created.form4);
    EXPECT_EQ(created.form5, c.variant == WindowVariant::Upgrade);
    EXPECT_EQ(created.form6, c.variant == WindowVariant::Loader);
    EXPECT_FALSE(created.form1Shown || created.form3Shown || created.form4Shown)
        << "windows are created hidden; the loop shows the main window";
    DestroyWindows();
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Application.mainForm, nullptr);
  }
}

TEST_F(Startup, ASecondInstanceSaysSoOnTopAndCreatesNoWindow) {
  int firstInstance = open(InstanceLockPath().c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(firstInstance, LOCK_EX | LOCK_NB), 0);
  Application.SetTitle("something");

  EXPECT_EQ(RunAndClose(), 0);
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].text, "Already in progress");
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, UpdaterTitle());
  EXPECT_EQ(RecordedMessageBoxes()[0].flags, MessageBoxOk | MessageBoxOnTop);
  EXPECT_EQ(Application.title, "");
  EXPECT_FALSE(seenWhileRunning.form1) << "no window was created";

  close(firstInstance);
  ResetHeadless();
  EXPECT_EQ(RunAndClose(), 0);
  EXPECT_TRUE(seenWhileRunning.form1Shown) << "once the first copy is gone a new start works";
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(Startup, WithoutARuntimeFolderTheProgramRunsUnguarded) {
  setenv("XDG_RUNTIME_DIR", (folder + "/missing").c_str(), 1);
  ResetRuntimeFolder();
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::Unavailable);
  EXPECT_EQ(RunAndClose(), 0);
  EXPECT_TRUE(seenWhileRunning.form1Shown);
}

TEST_F(Startup, TheLockIsHeldAgainstOtherHolders) {
  ASSERT_EQ(AcquireInstanceLock(), InstanceLock::Acquired);
  int other = open(InstanceLockPath().c_str(), O_RDWR);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  ReleaseInstanceLock();
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST_F(Startup, ALockFilePlantedAsALinkIsNotFollowed) {
  const std::string nowhere = folder + "/nowhere";
  fs::create_symlink(nowhere, InstanceLockPath());
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::Unavailable);
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "the link's target was not created";

  const std::string lockedElsewhere = folder + "/locked";
  int other = open(lockedElsewhere.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  fs::remove(InstanceLockPath());
  fs::create_symlink(lockedElsewhere, InstanceLockPath());
  EXPECT_EQ(RunAndClose(), 0);
  EXPECT_TRUE(seenWhileRunning.form1Shown) << "a lock held on the link's target keeps no one out";
  close(other);
}

// Without a runtime folder from the system, another user may have made the shared fallback folder
// first, with a port link to their own pseudo-terminal and a held lock inside.
TEST_F(Startup, AFallbackFolderPlacedByAnotherUserIsNotUsed) {
  if (fs::exists("/run/user/" + std::to_string(getuid()))) {
    GTEST_SKIP() << "the system gives this user a runtime folder";
  }
  const std::string temporary = folder + "/tmp";
  const std::string planted = temporary + "/kestrel-" + std::to_string(getuid());
  fs::create_directories(planted + "/kestrel/ports");
  fs::permissions(planted, fs::perms::all);
  fs::create_symlink(folder + "/their-terminal", planted + "/kestrel/ports/com1");
  int theirs = open((planted + "/KESTREL.MUTEX").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(flock(theirs, LOCK_EX | LOCK_NB), 0);

  const char* savedTemporary = getenv("TMPDIR");
  const std::string saved = savedTemporary ? savedTemporary : "";
  setenv("TMPDIR", temporary.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("KESTREL_PORTS");
  ResetRuntimeFolder();

  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::Acquired);
  EXPECT_EQ(TheProgramPort().ports.PortDevicePath(0), "/dev/ttyS0") << "COM1 is not their link";
  EXPECT_EQ(fs::path(InstanceLockPath()).parent_path(),
            fs::path(PortFolder()).parent_path().parent_path())
      << "the lock and the port folder are in the one folder this process chose";
  EXPECT_NE(RuntimeFolder(), planted);

  ReleaseInstanceLock();
  close(theirs);
  if (savedTemporary) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST_F(Startup, ABusyNotifierPortIsShownOnceAndTheProgramExitsWithZero) {
  int taken = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(NotifierPort);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  EXPECT_EQ(RunAndClose({"kestrel-updater", "\\P"}), 0);
  EXPECT_EQ(
      RecordedExceptions(),
      std::vector<std::string>{"Could not bind socket. Address and port are already in use."});
  EXPECT_FALSE(seenWhileRunning.form1Shown) << "the loop never ran";
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(Form3, nullptr);
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::Acquired);
  close(taken);
}

}  // namespace
