// Running one soak run on POSIX systems: the device and the CLI as child processes in a private
// folder, the CLI's stdout through a pipe that the soak reads and may close, its stop by SIGINT.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "bench/soak_run.h"
#include "tests/e2e/processes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto LinkTimeout = 10s;
constexpr auto DeviceEndTimeout = 20s;
constexpr int PollMs = 10;

std::vector<std::string> DeviceArgs(const RunPlan& plan, const SoakPrograms& programs,
                                    const std::string& dir) {
  std::vector<std::string> args{programs.device,     "--link",           "COM1",
                                "--flash-out",       dir + "/flash.hex", "--eeprom-out",
                                dir + "/eeprom.hex", "--summary",        dir + "/summary.json"};
  for (size_t i = 0; i < plan.devices.size(); ++i) {
    const std::vector<std::string>& profile = plan.devices[i]->args;
    for (size_t k = 0; k < profile.size(); ++k) {
      const bool last = k + 1 == profile.size();
      const std::string& extra = i < plan.deviceKeys.size() ? plan.deviceKeys[i] : "";
      args.insert(args.end(),
                  {"--device", last && !extra.empty() ? profile[k] + "," + extra : profile[k]});
    }
  }
  if (plan.paced) args.insert(args.end(), {"--pace", std::to_string(programs.paceBaud)});
  args.insert(args.end(), plan.deviceArgs.begin(), plan.deviceArgs.end());
  return args;
}

// The CLI as a shell would start it: SIGINT and SIGPIPE at their default actions whatever the
// soak does with them, stdout into a pipe, stderr into a file.
pid_t SpawnCli(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               int stdoutFd, const std::string& errorPath) {
  std::vector<std::string> env = environment;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Collects whole lines from the CLI's pipe; false once the pipe has ended.
bool ReadLines(int fd, std::string& pending, std::vector<std::string>& lines) {
  char chunk[4096];
  ssize_t got = read(fd, chunk, sizeof chunk);
  if (got == 0) {
    if (!pending.empty()) lines.push_back(pending);
    pending.clear();
    return false;
  }
  if (got < 0) return errno == EAGAIN || errno == EINTR;
  pending.append(chunk, static_cast<size_t>(got));
  for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
    lines.push_back(pending.substr(0, end));
    pending.erase(0, end + 1);
  }
  return true;
}

bool WaitForLink(const std::string& link) {
  auto deadline = Clock::now() + LinkTimeout;
  while (!fs::is_symlink(link)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
  }
  return true;
}

// Follows the CLI until it ends or passes its bound: reads its lines, closes the pipe and sends
// the stop request when the plan says so.
void FollowCli(const RunPlan& plan, const SoakPrograms& programs, pid_t cli, int reader,
               RunObservation& run) {
  const Clock::time_point start = Clock::now();
  const auto bound = std::chrono::duration<double>(programs.boundSeconds);
  std::optional<Clock::time_point> firstLine;
  std::string pending;
  bool open = true;
  for (;;) {
    if (open) {
      pollfd input{reader, POLLIN, 0};
      if (poll(&input, 1, PollMs) > 0) open = ReadLines(reader, pending, run.lines);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    const Clock::time_point now = Clock::now();
    if (!firstLine && !run.lines.empty()) firstLine = now;
    if (plan.kind == FaultKind::ReaderGone && !run.readerClosed &&
        static_cast<int>(run.lines.size()) >= plan.readerLines) {
      close(reader);
      run.readerClosed = true;
      open = false;
    }
    const bool stops = plan.kind == FaultKind::Stop || plan.kind == FaultKind::Kill;
    if (stops && !run.stopSent && firstLine &&
        now - *firstLine >= std::chrono::duration<double>(plan.stopAfterSeconds)) {
      run.stopSent = kill(cli, plan.kind == FaultKind::Kill ? SIGKILL : SIGINT) == 0;
      run.stopSeconds = std::chrono::duration<double>(now - start).count();
    }
    int status = 0;
    if (waitpid(cli, &status, WNOHANG) == cli) {
      while (open) open = ReadLines(reader, pending, run.lines);
      if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
      break;
    }
    if (now - start >= bound) {
      kill(cli, SIGKILL);
      waitpid(cli, &status, 0);
      run.hung = true;
      break;
    }
  }
  if (!run.readerClosed) close(reader);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
}

// The device's memories, one file per device when it simulated a line of them.
void ReadMemories(const RunPlan& plan, const std::string& dir, RunObservation& run) {
  const size_t count = plan.devices.size();
  for (size_t i = 1; i <= count; ++i) {
    const std::string suffix = count > 1 ? "-" + std::to_string(i) : "";
    run.flash.push_back(ReadHexMemory(dir + "/flash" + suffix + ".hex"));
    run.eeprom.push_back(ReadHexMemory(dir + "/eeprom" + suffix + ".hex"));
  }
}

// The build's CLI on COM1, followed to its end; false (with the reason) when it did not start.
bool RunCli(const RunPlan& plan, const SoakPrograms& programs,
            const std::vector<std::string>& environment, const std::string& dir,
            RunObservation& run) {
  const SoakBuildPrograms* build = programs.Find(plan.build);
  if (build == nullptr) {
    run.setupError = std::string("no build ") + BuildName(plan.build) + " among the programs";
    return false;
  }
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    run.setupError = "no pipe";
    return false;
  }
  fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  pid_t cli = SpawnCli({build->cli, "--port", "COM1"}, environment, pipeEnds[1], dir + "/cli.err");
  close(pipeEnds[1]);
  if (cli <= 0) {
    run.setupError = "the CLI did not start";
    close(pipeEnds[0]);
    return false;
  }
  FollowCli(plan, programs, cli, pipeEnds[0], run);
  return true;
}

void RunIn(const RunPlan& plan, const SoakPrograms& programs, const std::string& dir,
           RunObservation& run) {
  for (const char* folder : {"ports", "settings", "config", "tmp"}) {
    fs::create_directories(dir + "/" + folder);
  }
  const std::vector<std::string> environment{
      "KESTREL_PORTS=" + dir + "/ports", "KESTREL_SETTINGS_ROOT=" + dir + "/settings",
      "XDG_CONFIG_HOME=" + dir + "/config", "XDG_RUNTIME_DIR=" + dir, "TMPDIR=" + dir + "/tmp"};
  pid_t device = Spawn(DeviceArgs(plan, programs, dir), environment, dir + "/device.out");
  if (device <= 0 || !WaitForLink(dir + "/ports/com1")) {
    run.setupError = "kestrel-device did not start: " + ReadFile(dir + "/device.out");
    if (device > 0) WaitExit(device, 0ms);
    return;
  }
  if (!RunCli(plan, programs, environment, dir, run)) {
    WaitExit(device, 0ms);
    return;
  }
  run.errors = ReadFile(dir + "/cli.err");
  if (plan.rerun && run.exitStatus != 0 && !run.hung) {
    RunPlan again = plan;
    again.kind = FaultKind::None;
    RunObservation second;
    // A vanished device comes back under the same link, which it removed when it went.
    if (!WaitForLink(dir + "/ports/com1") || !RunCli(again, programs, environment, dir, second)) {
      if (second.setupError.empty()) second.setupError = "the device did not come back";
      run.setupError = second.setupError;
      WaitExit(device, 0ms);
      return;
    }
    run.reran = true;
    run.rerunExitStatus = second.exitStatus;
    run.rerunSignal = second.signal;
    run.rerunHung = second.hung;
    run.rerunLines = second.lines;
    run.seconds += second.seconds;
  }
  kill(device, SIGTERM);
  if (WaitExit(device, std::chrono::duration_cast<std::chrono::milliseconds>(DeviceEndTimeout)) <
      0) {
    run.setupError = "kestrel-device did not end";
    return;
  }
  run.summary = ReadFile(dir + "/summary.json");
  ReadMemories(plan, dir, run);
}

}  // namespace

RunObservation ExecuteRun(const RunPlan& plan, const SoakPrograms& programs) {
  RunObservation run;
  std::string pattern = (fs::temp_directory_path() / "kestrel-soak-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    run.setupError = "no temporary folder";
    return run;
  }
  RunIn(plan, programs, pattern, run);
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
  return run;
}
