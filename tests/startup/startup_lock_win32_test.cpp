// The single-instance lock on Windows: the named mutex refuses a second holder, in this process or
// another, until its holder lets it go or ends.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// windows.h before any C++ header, which defines NOMINMAX its own way.
#include <gtest/gtest.h>

#include <string>

#include "app/identity.h"
#include "app/startup.h"
#include "app/startup_lock.h"
#include "forms/application.h"
#include "forms/headless/headless.h"
#include "tests/support/program_state.h"
#include "ui/window_instances.h"

namespace {

class StartupLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  void TearDown() override { ResetProgramState(); }
};

// Another program holding the mutex: a copy of this test program that takes it and waits.
class OtherHolder {
 public:
  OtherHolder() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = std::string("\"") + self + "\" --hold-instance-lock";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    CreatePipe(&readEnd, &toChild, &inherit, 0);
    SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
    HANDLE fromChildRead = nullptr;
    HANDLE fromChildWrite = nullptr;
    CreatePipe(&fromChildRead, &fromChildWrite, &inherit, 0);
    SetHandleInformation(fromChildRead, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = fromChildWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process);
    CloseHandle(readEnd);
    CloseHandle(fromChildWrite);
    // The child says which lock it got before it waits.
    char answer = 0;
    DWORD count = 0;
    if (started && ReadFile(fromChildRead, &answer, 1, &count, nullptr) && count == 1) {
      holds = answer == 'A';
    }
    CloseHandle(fromChildRead);
  }
  // Closing the child's input ends it.
  void End() {
    if (toChild) CloseHandle(toChild);
    toChild = nullptr;
    if (started) {
      WaitForSingleObject(process.hProcess, 20000);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
      started = false;
    }
  }
  ~OtherHolder() { End(); }

  bool started = false;
  bool holds = false;

 private:
  HANDLE toChild = nullptr;
  PROCESS_INFORMATION process{};
};

TEST_F(StartupLockTest, ASecondHolderInThisProcessIsRefusedUntilTheFirstLetsGo) {
  HANDLE other = CreateMutexA(nullptr, TRUE, InstanceLockPath().c_str());
  ASSERT_NE(other, nullptr);
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a mutex was left behind";
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::HeldElsewhere);
  CloseHandle(other);
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::Acquired);
  ReleaseInstanceLock();
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::Acquired) << "a released lock can be taken again";
}

TEST_F(StartupLockTest, AnotherProgramHoldingTheLockKeepsItAndTheNextStartGetsItOnceThatOneEnded) {
  OtherHolder first;
  ASSERT_TRUE(first.started);
  ASSERT_TRUE(first.holds);
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::HeldElsewhere);
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::HeldElsewhere) << "a refusal holds nothing";
  first.End();
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::Acquired);
  OtherHolder second;
  ASSERT_TRUE(second.started);
  EXPECT_FALSE(second.holds) << "this process holds it now";
}

TEST_F(StartupLockTest, TheLockIsTheSessionsNamedMutex) {
  EXPECT_EQ(InstanceLockPath(), "KESTREL.MUTEX");
  ASSERT_EQ(AcquireInstanceLock(), InstanceLock::Acquired);
  HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, "KESTREL.MUTEX");
  EXPECT_NE(seen, nullptr);
  if (seen) CloseHandle(seen);
  ReleaseInstanceLock();
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "KESTREL.MUTEX"), nullptr) << "gone with its holder";
}

TEST_F(StartupLockTest, ASecondStartSaysSoOnTopCreatesNoWindowAndLeavesTheFirstAlone) {
  OtherHolder first;
  ASSERT_TRUE(first.holds);
  Application.SetTitle("something");
  const char* args[] = {"kestrel-updater"};
  bool formSeen = false;
  ScheduleAction([&] { formSeen = Form1 != nullptr; });

  EXPECT_EQ(RunProgram(1, args), 0);
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].text, "Already in progress");
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, UpdaterTitle());
  EXPECT_EQ(RecordedMessageBoxes()[0].flags, MessageBoxOk | MessageBoxOnTop);
  EXPECT_EQ(Application.title, "");
  EXPECT_FALSE(formSeen) << "no window was created";

  first.End();
  ResetHeadless();
  ScheduleAction([&] {
    formSeen = Form1 != nullptr;
    if (Application.mainForm) Application.mainForm->Close();
  });
  EXPECT_EQ(RunProgram(1, args), 0);
  EXPECT_TRUE(formSeen) << "once the first copy is gone a new start works";
  EXPECT_TRUE(RecordedMessageBoxes().empty());
  EXPECT_EQ(AcquireInstanceLock(), InstanceLock::Acquired) << "the lock is released at exit";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--hold-instance-lock") {
    const char got = AcquireInstanceLock() == InstanceLock::Acquired ? 'A' : 'R';
    DWORD count = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &got, 1, &count, nullptr);
    char ignored;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &count, nullptr) && count) {
    }
    ReleaseInstanceLock();
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
