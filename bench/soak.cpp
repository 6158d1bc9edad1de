// Runs of the soak handed out to the jobs in order of their number; results tallied under a lock.
#include "bench/soak.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/soak_judge.h"

namespace {

// The expected memories, worked out once per device identity.
class ExpectedMemories {
 public:
  explicit ExpectedMemories(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}

  ExpectedMemory For(const RunPlan& plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    ExpectedMemory expected;
    for (const SoakDevice* device : plan.devices) {
      auto found = cache_.find(device);
      if (found == cache_.end()) {
        Memory flash = ExpectedFlash(dataFolder_, device->target, device->skip);
        // A 16-bit image carries no EEPROM, so its device holds none.
        Memory eeprom = device->target.addressUnit == 1
                            ? ExpectedEeprom(dataFolder_, device->target)
                            : Memory{};
        found = cache_.emplace(device, std::make_pair(flash, eeprom)).first;
      }
      expected.flash.push_back(found->second.first);
      expected.eeprom.push_back(found->second.second);
    }
    return expected;
  }

 private:
  std::string dataFolder_;
  std::mutex mutex_;
  std::map<const SoakDevice*, std::pair<Memory, Memory>> cache_;
};

}  // namespace

SoakTally RunSoak(const SoakOptions& options, const RunListener& listener) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(options.seconds));
  ExpectedMemories memories(options.dataFolder);
  std::atomic<int> next{options.firstRun};
  std::mutex tallyMutex;
  SoakTally tally;
  auto job = [&]() {
    for (;;) {
      const int index = next++;
      if (options.runs > 0 && index >= options.firstRun + options.runs) return;
      if (options.seconds > 0 && Clock::now() >= end) return;
      const RunPlan plan = PlanRun(options.choice, index);
      const RunObservation run = ExecuteRun(plan, options.programs);
      const Verdict verdict = JudgeRun(plan, run, memories.For(plan));
      std::lock_guard<std::mutex> lock(tallyMutex);
      tally.Add(plan, run, verdict);
      if (listener) listener(RunJson(plan, run, verdict));
    }
  };
  std::vector<std::thread> jobs;
  for (int i = 0; i < std::max(options.jobs, 1); ++i) jobs.emplace_back(job);
  for (std::thread& thread : jobs) thread.join();
  return tally;
}
