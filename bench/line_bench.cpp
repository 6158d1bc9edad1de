// A production line's run against one device's: eight kestrel-devices paced at 115200 baud are
// written by one `kestrel-updater-cli --port COM1 ... --port COM8`, then one device by the same
// CLI with one port, and the ratio of the two times is reported (goal: at most 1.3). The ports
// run side by side, so the line should take about as long as its slowest device.
//
// kestrel_line_bench [PORTS] takes another number of ports than eight.
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/processes.h"

namespace {

using namespace std::chrono_literals;

constexpr double Goal = 1.3;

struct Line {
  std::string dir;
  std::vector<std::string> env;
};

// Starts the paced devices as COM1 ... COMn and waits for their links.
std::vector<pid_t> StartDevices(const Line& line, int count) {
  std::vector<pid_t> devices;
  for (int n = 1; n <= count; ++n) {
    const std::string name = "com" + std::to_string(n);
    std::filesystem::remove(line.dir + "/ports/" + name);
    devices.push_back(
        Spawn({KESTREL_DEVICE, "--pace", "115200", "--link", "COM" + std::to_string(n), "--chip",
               "254", "--version", "9", "--print", "16", "--prep", "0x11"},
              line.env, line.dir + "/" + name + ".out"));
  }
  for (int n = 1; n <= count; ++n) {
    const std::string link = line.dir + "/ports/com" + std::to_string(n);
    for (int i = 0; i < 500 && !std::filesystem::exists(link); ++i) {
      std::this_thread::sleep_for(10ms);
    }
  }
  return devices;
}

// Seconds of the CLI's run over the ports, or a negative number when it failed.
double TimeRun(const Line& line, int ports) {
  const std::vector<pid_t> devices = StartDevices(line, ports);
  std::vector<std::string> cli{UPDATER_CLI};
  for (int n = 1; n <= ports; ++n) cli.insert(cli.end(), {"--port", "COM" + std::to_string(n)});
  const auto start = std::chrono::steady_clock::now();
  const int status = WaitExit(Spawn(cli, line.env, line.dir + "/cli.out"), 300s);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (pid_t device : devices) {
    kill(device, SIGTERM);
    WaitExit(device, 20s);
  }
  if (status != 0) {
    std::printf("%d port(s): the run failed (%d)\n%s\n", ports, status,
                ReadFile(line.dir + "/cli.out").c_str());
    return -1;
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  // Inherited by the devices and the CLIs: paced sleeps end on time.
  prctl(PR_SET_TIMERSLACK, 1UL);
  const int ports = argc > 1 ? std::atoi(argv[1]) : 8;
  if (ports < 2) {
    std::printf("usage: kestrel_line_bench [PORTS]  (2 or more, default 8)\n");
    return 2;
  }
  char pattern[] = "/tmp/kestrel-line-bench-XXXXXX";
  Line line;
  line.dir = mkdtemp(pattern);
  std::filesystem::create_directories(line.dir + "/ports");
  line.env = {"KESTREL_PORTS=" + line.dir + "/ports",
              "KESTREL_SETTINGS_ROOT=" + line.dir + "/settings", "XDG_RUNTIME_DIR=" + line.dir};
  const double one = TimeRun(line, 1);
  const double many = one > 0 ? TimeRun(line, ports) : -1;
  std::filesystem::remove_all(line.dir);
  if (one <= 0 || many <= 0) return 1;
  const double ratio = many / one;
  std::printf("1 port %7.3f s  %d ports %7.3f s  ratio %.3f  (goal %.2f) %s\n", one, ports, many,
              ratio, Goal, ratio <= Goal ? "ok" : "OVER");
  return ratio <= Goal ? 0 : 1;
}
