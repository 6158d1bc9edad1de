// Child processes on POSIX systems: posix_spawn with pipes on standard output and error and on
// descriptor 3 for the report, each child in a process group of its own so that Ctrl-C at the
// terminal reaches only this program, which hands the stop on.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <vector>

#include "cli/child_process.h"
#include "cli/options.h"

extern char** environ;

namespace {

constexpr int ReportDescriptor = 3;
constexpr const char* OwnProgram = "/proc/self/exe";

struct Child {
  pid_t pid = -1;
  int output = -1;
  int report = -1;
};

// A station starts children while threads read and wait for others: the table is read and
// changed under its lock, and a child keeps its place (a deque) while others are added.
struct ChildState {
  std::mutex mutex;
  std::deque<Child> children;
};

ChildState state;

void CloseDescriptor(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

long ReadFrom(int fd, char* buffer, long size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, static_cast<size_t>(size));
    if (got >= 0) return got;
    if (errno != EINTR) return 0;
  }
}

// The child's entry as it stands; pid -1 for none.
Child ChildAt(int child) {
  const std::lock_guard<std::mutex> lock(state.mutex);
  if (child < 0 || child >= static_cast<int>(state.children.size())) return Child{};
  return state.children[static_cast<size_t>(child)];
}

void CloseChild(Child& child) {
  CloseDescriptor(child.output);
  CloseDescriptor(child.report);
  child.pid = -1;
}

}  // namespace

int StartChild(const std::string& program, const std::vector<std::string>& args,
               std::string& error) {
  int output[2] = {-1, -1};
  int report[2] = {-1, -1};
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + strerror(errno);
    for (int fd : {output[0], output[1], report[0], report[1]}) {
      if (fd >= 0) close(fd);
    }
    return -1;
  }
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {ReportChannelOption, std::to_string(ReportDescriptor)});
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  posix_spawn_file_actions_adddup2(&actions, report[1], ReportDescriptor);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  // The child starts with the signal dispositions of a fresh program, whatever this one caught.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  // The program's own file, wherever argv[0] points; without /proc, argv[0] as a shell finds it.
  const char* file = access(OwnProgram, X_OK) == 0 ? OwnProgram : program.c_str();
  Child child;
  const int failure =
      posix_spawnp(&child.pid, file, &actions, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  close(report[1]);
  if (failure != 0) {
    close(output[0]);
    close(report[0]);
    error = "cannot start " + program + ": " + strerror(failure);
    return -1;
  }
  child.output = output[0];
  child.report = report[0];
  const std::lock_guard<std::mutex> lock(state.mutex);
  state.children.push_back(child);
  return static_cast<int>(state.children.size()) - 1;
}

long ReadChild(int child, ChildPipe pipe, char* buffer, long size) {
  const Child c = ChildAt(child);
  if (c.pid < 0) return 0;
  return ReadFrom(pipe == ChildPipe::Output ? c.output : c.report, buffer, size);
}

ChildExit WaitChild(int child, void (*ended)(long processId)) {
  ChildExit result;
  const pid_t pid = ChildAt(child).pid;
  if (pid < 0) {
    result.text = "not started";
    return result;
  }
  // An ended child keeps its id until it is reaped: first wait without reaping.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  ended(pid);
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    result.text = std::string("lost: ") + strerror(errno);
  } else if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
    result.text = "exit " + std::to_string(result.code);
  } else if (WIFSIGNALED(status)) {
    result.code = WTERMSIG(status);
    result.text =
        "ended by signal " + std::to_string(result.code) + " (" + strsignal(result.code) + ")";
  }
  return result;
}

long ChildProcessId(int child) {
  return ChildAt(child).pid;
}

void StopChild(int child) {
  const pid_t pid = ChildAt(child).pid;
  if (pid > 0) kill(pid, SIGTERM);
}

void KillChild(int child) {
  const pid_t pid = ChildAt(child).pid;
  if (pid > 0) kill(pid, SIGKILL);
}

void ForgetChild(int child) {
  const std::lock_guard<std::mutex> lock(state.mutex);
  if (child >= 0 && child < static_cast<int>(state.children.size())) {
    CloseChild(state.children[static_cast<size_t>(child)]);
  }
}

void ForgetChildren() {
  const std::lock_guard<std::mutex> lock(state.mutex);
  for (Child& child : state.children) CloseChild(child);
  state.children.clear();
}

bool WriteToParent(long channel, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written =
        write(static_cast<int>(channel), text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}
