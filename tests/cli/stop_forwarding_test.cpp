// Stops handed on to child processes reach only children that are still running: an ended child
// is forgotten while its process id is still its own, never after the system may reuse it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "cli/child_process.h"
#include "cli/stop_signals.h"

namespace {

using namespace std::chrono_literals;

pid_t StartSleeper() {
  const pid_t pid = fork();
  if (pid == 0) {
    pause();
    _exit(0);
  }
  return pid;
}

TEST(StopForwarding, AForgottenProcessGetsNoStopAndTheOthersDo) {
  const pid_t forgotten = StartSleeper();
  const pid_t kept = StartSleeper();
  ASSERT_GT(forgotten, 0);
  ASSERT_GT(kept, 0);
  CatchStopSignals();
  ForwardStopsTo(forgotten);
  ForwardStopsTo(kept);
  StopForwardingTo(forgotten);
  raise(SIGINT);
  EXPECT_TRUE(StopAsked());
  ReleaseStopSignals();

  int status = 0;
  ASSERT_EQ(waitpid(kept, &status, 0), kept);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  // A stop sent to it would have ended it by now.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(waitpid(forgotten, &status, WNOHANG), 0) << "the forgotten process was stopped";
  kill(forgotten, SIGKILL);
  waitpid(forgotten, &status, 0);
}

// The state of the process ended() was told of, as /proc gives it ('Z': ended, id still held).
char toldState = 0;

void NoteState(long processId) {
  std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t nameEnd = text.rfind(')');
  toldState = nameEnd != std::string::npos && nameEnd + 2 < text.size() ? text[nameEnd + 2] : '?';
}

TEST(StopForwarding, AnEndedChildIsToldOfBeforeItsIdIsGivenBack) {
  // This test program again, running no test.
  std::string error;
  const int child = StartChild("cli_tests", {"--gtest_filter=-*"}, error);
  ASSERT_GE(child, 0) << error;
  char buffer[4096];
  while (ReadChild(child, ChildPipe::Output, buffer, sizeof buffer) > 0) {
  }
  toldState = 0;
  const ChildExit exit = WaitChild(child, NoteState);
  ForgetChildren();
  EXPECT_EQ(exit.text, "exit 0");
  EXPECT_EQ(toldState, 'Z');
}

}  // namespace
