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
    for (size_t i = 0; i < plan.devices.size(); ++i) {
      // A device refused before any frame holds nothing.
      if (i >= plan.unwrittenFrom) {
        expected.flash.emplace_back();
        expected.eeprom.emplace_back();
        expected.wholeFlash.emplace_back();
        continue;
      }
      const SoakDevice* device = plan.devices[i];
      auto found = cache_.find(device);
      if (found == cache_.end()) found = cache_.emplace(device, Work(*device)).first;
      expected.flash.push_back(found->second.flash);
      expected.eeprom.push_back(found->second.eeprom);
      expected.wholeFlash.push_back(found->second.wholeFlash);
    }
    return expected;
  }

 private:
  struct DeviceMemory {
    Memory flash;
    Memory eeprom;
    Memory wholeFlash;
  };

  DeviceMemory Work(const SoakDevice& device) const {
    DeviceMemory memory;
    memory.flash = ExpectedFlash(dataFolder_, device.target, device.skip);
    memory.wholeFlash = ExpectedFlash(dataFolder_, device.target);
    // A 16-bit image carries no EEPROM, so its device holds none.
    if (device.target.addressUnit == 1) memory.eeprom = ExpectedEeprom(dataFolder_, device.target);
    return memory;
  }

  std::string dataFolder_;
  std::mutex mutex_;
  std::map<const SoakDevice*, DeviceMemory> cache_;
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
