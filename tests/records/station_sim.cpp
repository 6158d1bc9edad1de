// A simulated station for the records tests: records COUNT attempts through the recorder (local
// store and outbox to the server), printing each id once it was reported written, a few
// milliseconds apart as devices would come; then gives the sender up to WAIT seconds. Exits 0
// when nothing waits for the server at the end, 1 when rows still wait, 2 when a record failed.
// Usage: records_station_sim DB SERVER STATION COUNT WAIT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "records/recorder.h"
#include "sample_attempts.h"

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  std::string error;
  auto recorder = records::Recorder::Open({argv[1], argv[2]}, error);
  if (!recorder) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const int count = std::atoi(argv[4]);
  for (int i = 0; i < count; ++i) {
    const records::Attempt attempt =
        records::StationAttempt(argv[3], "COM" + std::to_string(i % 8 + 1), i % 10 != 0);
    const records::WriteResult result = recorder->Record(attempt);
    if (!result) {
      std::fprintf(stderr, "%s\n", result.message.c_str());
      return 2;
    }
    std::printf("%s\n", attempt.id.c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return recorder->Finish(std::chrono::seconds(std::atoi(argv[5]))) ? 0 : 1;
}
