// The chip-72 example image of the updater build written three ways: its wire time at 115200
// baud 8N2, the CLI run against kestrel-device paced at that rate, and the CLI run against a
// PIC18 simulated by gpsim that runs the reference bootloader in real time, where the flash rows'
// erase and write times (gpsim: 2 ms each) count as they do on a board.
#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/paced_run.h"
#include "tests/e2e/processes.h"
#include "tests/simchip/simulated_chip.h"

namespace {

using namespace std::chrono_literals;

constexpr uint8_t BenchChipCode = 72;

// Seconds of one CLI run against the simulated chip, or a negative number when it failed.
double SimulatedChipRun(const BenchFolder& folder) {
  GpsimChip chip;
  std::string error;
  if (!chip.Start({KESTREL_GPSIM, KESTREL_GPSIM_MODULE, BOOTLOADER_COD, SIMULATED_CHIP}, folder.dir,
                  error)) {
    std::printf("%s\n", error.c_str());
    return -1;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t cli = Spawn({UPDATER_CLI, "--port", chip.Port()}, folder.env, folder.dir + "/sim-cli.out");
  int status = WaitExit(cli, 300s);
  double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string output = ReadFile(folder.dir + "/sim-cli.out");
  if (status != 0 || output.find(" Program Ok ") == std::string::npos) {
    std::printf("the run through the simulated chip failed:\n%s\n", output.c_str());
    return -1;
  }
  return measured;
}

}  // namespace

int main() {
  // Inherited by the paced device: its sleeps end on time.
  prctl(PR_SET_TIMERSLACK, 1UL);
  const BenchFolder folder = MakeBenchFolder("kestrel-simchip-bench");
  BenchImage image;
  for (const BenchImage& candidate : ExampleImages()) {
    if (candidate.chipCode == BenchChipCode) image = candidate;
  }
  const double wire = WireBytes(image) * BitsPerByte / Baud;
  const double device = TimedRun(image, folder, {}, {UPDATER_CLI});
  const double simulated = SimulatedChipRun(folder);
  std::filesystem::remove_all(folder.dir);
  if (device < 0 || simulated < 0) return 1;
  std::printf("%s, %ld bytes on the line at 115200 baud 8N2\n", image.name, WireBytes(image));
  std::printf("  wire time                       %7.3f s\n", wire);
  std::printf("  kestrel-device (paced)          %7.3f s  ratio %.2f\n", device, device / wire);
  std::printf("  simulated PIC18, own bootloader %7.3f s  ratio %.2f\n", simulated,
              simulated / wire);
  return 0;
}
