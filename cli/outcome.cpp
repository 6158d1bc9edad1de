// The CLI's success: the engine's outcome, not what a window happens to show.
#include "cli/outcome.h"

#include "engine/programming_run.h"
#include "images/region_table.h"

namespace {

struct OutcomeRow {
  RunCode code;
  const char* words;
};

constexpr OutcomeRow UntitledOutcomes[] = {
    {RunCode::Running, "no outcome"},
    {RunCode::PortNotUsable, "Invalid Port Com"},
    {RunCode::DeviceNotFound, "Device not Found"},
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool RunSucceeded(const RunResult& last, bool multiDevice, int pendingImages) {
  return last.code == RunCode::Written && (!multiDevice || pendingImages == 0);
}

bool RunSucceeded() {
  return RunSucceeded(LastRunResult(), MultiDeviceMode != 0, PendingImageCount);
}

std::string OutcomeWords(const RunResult& result) {
  const std::string words = Trimmed(result.text);
  if (!words.empty()) return words;
  for (const OutcomeRow& row : UntitledOutcomes) {
    if (row.code == result.code) return row.words;
  }
  return "failed (" + std::to_string(static_cast<int>(result.code)) + ")";
}
