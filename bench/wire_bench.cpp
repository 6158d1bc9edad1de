// Flashes each carried image of the updater build into kestrel-device paced at 115200 baud and
// compares the measured time of the whole CLI run with the time the bytes of the run need on an
// 8N2 line (11 bits a byte, both directions).
//
// kestrel_wire_bench [PROGRAM [ARGS...]] measures another CLI of the updater build, started as
// PROGRAM ARGS... --port COM1 with the device's link in KESTREL_PORTS (e.g. the Windows CLI through
// a Wine launcher); it is run once with --version first, so that a launcher's own start-up is done
// before the clock runs.
#include <sys/prctl.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/paced_run.h"
#include "images/region_table.h"
#include "tests/e2e/processes.h"

namespace {

using namespace std::chrono_literals;

// The most the run may take over its wire time, per image in the order of ExampleImages.
constexpr double Goals[] = {1.05, 1.15};

bool Run(const BenchImage& image, double goal, const BenchFolder& folder,
         const std::vector<std::string>& cli) {
  const double measured = TimedRun(image, folder, {}, cli);
  if (measured < 0) return false;
  long bytes = WireBytes(image);
  double wire = bytes * BitsPerByte / Baud;
  double ratio = measured / wire;
  std::printf("%-28s %6ld bytes  measured %7.3f s  wire %7.3f s  ratio %.3f  (goal %.2f) %s\n",
              image.name, bytes, measured, wire, ratio, goal, ratio <= goal ? "ok" : "OVER");
  return ratio <= goal;
}

}  // namespace

int main(int argc, char** argv) {
  // Inherited by the device and the CLI: the device's paced sleeps then end on time instead of up
  // to 50 us late, which would add to every simulated byte of the line.
  prctl(PR_SET_TIMERSLACK, 1UL);
  const BenchFolder folder = MakeBenchFolder("kestrel-bench");
  std::vector<std::string> cli{UPDATER_CLI};
  if (argc > 1) {
    cli.assign(argv + 1, argv + argc);
    std::vector<std::string> version = cli;
    version.push_back("--version");
    WaitExit(Spawn(version, folder.env, folder.dir + "/version.out"), 300s);
  }
  std::string command;
  for (const std::string& part : cli) command += (command.empty() ? "" : " ") + part;
  std::printf("CLI: %s\n", command.c_str());
  bool met = true;
  const std::vector<BenchImage> images = ExampleImages();
  for (size_t i = 0; i < images.size(); ++i) met &= Run(images[i], Goals[i], folder, cli);
  std::filesystem::remove_all(folder.dir);
  return met ? 0 : 1;
}
