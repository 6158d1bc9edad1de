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

// The expected memories, worked out once per build's images and device identity.
class ExpectedMemories {
 public:
  explicit ExpectedMemories(const SoakPrograms& programs) : programs_(programs) {}

  ExpectedMemory For(const RunPlan& plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    ExpectedMemory expected;
    const SoakBuildPrograms* build = programs_.Find(plan.build);
    for (size_t i = 0; i < plan.devices.size(); ++i) {
      // A device refused before any frame holds nothing; nor does one whose build did not run.
      if (i >= plan.unwrittenFrom || build == nullptr) {
        expected.flash.emplace_back();
        expected.eeprom.emplace_back();
        expected.wholeFlash.emplace_back();
        continue;
      }
      const SoakDevice* device = plan.devices[i];
      const Key key{build->images, device};
      auto found = cache_.find(key);
      if (found == cache_.end()) found = cache_.emplace(key, Work(build->images, *device)).first;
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

  using Key = std::pair<std::string, const SoakDevice*>;

  static DeviceMemory Work(const std::string& images, const SoakDevice& device) {
    DeviceMemory memory;
    memory.flash = ExpectedFlash(images, device.target, device.skip);
    memory.wholeFlash = ExpectedFlash(images, device.target);
    // A 16-bit image carries no EEPROM, so its device holds none.
    if (device.target.addressUnit == 1) memory.eeprom = ExpectedEeprom(images, device.target);
    return memory;
  }

  const SoakPrograms& programs_;
  std::mutex mutex_;
  std::map<Key, DeviceMemory> cache_;
};

}  // namespace

SoakTally RunSoak(const SoakOptions& options, const RunListener& listener) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(options.seconds));
  ExpectedMemories memories(options.programs);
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
