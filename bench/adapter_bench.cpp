// Flashes each carried image of the updater build into kestrel-device paced at 115200 baud behind
// the model of a USB-serial adapter whose latency timer is 16 ms (the drivers' default) and 1 ms,
// and prints for each the run's time, the image bytes written per second of it, the share of the
// 8N2 wire time of the run's bytes in it, and the median answer time the CLI recorded.
#include <sys/prctl.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bench/paced_run.h"
#include "images/region_table.h"
#include "tests/e2e/processes.h"

namespace {

constexpr int LatenciesMs[] = {16, 1};

std::string RecordedAnswerMs(const std::string& record) {
  std::smatch match;
  const std::string last = record.substr(record.rfind('{'));
  if (!std::regex_search(last, match, std::regex("\"medianAnswerMs\":([0-9.]+)"))) return "?";
  return match[1];
}

}  // namespace

int main() {
  // Inherited by the device and the CLI: paced sleeps end on time.
  prctl(PR_SET_TIMERSLACK, 1UL);
  const BenchFolder folder = MakeBenchFolder("kestrel-adapter-bench");
  const std::string record = folder.dir + "/record.jsonl";
  std::printf("%-30s %8s %8s %9s %6s %10s\n", "image", "latency", "time", "bytes/s", "wire",
              "answer ms");
  bool clean = true;
  for (const BenchImage& image : ExampleImages()) {
    for (int latency : LatenciesMs) {
      const double seconds = TimedRun(image, folder, {"--adapter-latency", std::to_string(latency)},
                                      {UPDATER_CLI, "--record", record});
      if (seconds < 0) {
        clean = false;
        continue;
      }
      const double wire = WireBytes(image) * BitsPerByte / Baud;
      std::printf("%-30s %5d ms %6.2f s %9.0f %5.0f%% %10s\n", image.name, latency, seconds,
                  ImageBytes(image) / seconds, 100 * wire / seconds,
                  RecordedAnswerMs(ReadFile(record)).c_str());
    }
  }
  std::filesystem::remove_all(folder.dir);
  return clean ? 0 : 1;
}
