// The time a record adds to one update: Recorder::Record of a full attempt, many times, in a
// fresh local store (one transaction, synchronous to the disk), then the same with a sender to a
// server that is away, which must add nothing. Goal: at most 5 ms per attempt.
// Run on demand: cmake --build <dir> --target records-bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "records/recorder.h"
#include "sample_attempts.h"

namespace {

namespace fs = std::filesystem;
using records::Recorder;

// Milliseconds per Record: median, 99th percentile and the slowest.
bool Measure(const char* what, const std::string& server, int count) {
  const fs::path folder = fs::temp_directory_path() / ("kestrel-bench-" + records::NewAttemptId());
  fs::create_directories(folder);
  std::string error;
  auto recorder = Recorder::Open({(folder / "records.db").string(), server}, error);
  if (!recorder) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const records::Attempt attempt = records::FullAttempt();
    const auto started = std::chrono::steady_clock::now();
    if (!recorder->Record(attempt)) return false;
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
  }
  recorder.reset();
  fs::remove_all(folder);
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("%-34s %5d records: median %.2f ms, p99 %.2f ms, slowest %.2f ms -> %s\n", what,
              count, median, times[times.size() * 99 / 100], times.back(),
              median <= 5.0 ? "within 5 ms" : "OVER 5 ms");
  return median <= 5.0;
}

}  // namespace

int main() {
  const bool local = Measure("local store", "", 1000);
  // Port 9 on the loopback: nobody listens, the sender fails and retries on its own thread.
  const bool away = Measure("local store, server away", "host=127.0.0.1 port=9 user=k", 1000);
  return local && away ? 0 : 1;
}
