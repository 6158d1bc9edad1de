// The CLI's success: the engine's outcome, not what a window happens to show.
#include "cli/outcome.h"

#include <cstdio>

#include "engine/reply.h"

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

std::string FailureCause(const RunResult& result, const DeviceInfoRecord& device) {
  switch (result.code) {
    case RunCode::LineEchoes:
      return "the line echoes what is sent (a half-duplex adapter, a loop-back or a wrong cable): "
             "the device's answers cannot be told from the echo, nothing was written";
    case RunCode::AmbiguousIdentification:
      return "the device's identification cannot be read: one of its bytes equals the closing K; "
             "nothing was written";
    case RunCode::RefusalOutOfOrder:
      return "a refusal came that may belong to an EEPROM byte the device had already taken; that "
             "byte cannot be sent again after a later one, so the write stopped: run the update "
             "again";
    case RunCode::RefusalTooLate:
      return "a refusal came later than the device's longest answer time, when no frame it could "
             "belong to was still open: the refused frame cannot be named, so the write stopped; "
             "run the update again";
    case RunCode::SkipRangeOverFirstBlock: {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the device's skip range (start 0x%X, length 0x%X) covers the first block, "
                    "which holds the reset jump: nothing was written",
                    static_cast<unsigned>(device.skipStart),
                    static_cast<unsigned>(device.skipLength));
      return text;
    }
    default:
      return "";
  }
}

bool RunSucceeded(const RunResult& last, bool multiDevice, int pendingImages) {
  return last.code == RunCode::Written && (!multiDevice || pendingImages == 0);
}

bool RunSucceeded(const UpdateSession& session) {
  return RunSucceeded(session.LastResult(), session.Options().multiDevice, session.ImagesPending());
}

std::string OutcomeWords(const RunResult& result) {
  const std::string words = Trimmed(result.text);
  if (!words.empty()) return words;
  for (const OutcomeRow& row : UntitledOutcomes) {
    if (row.code == result.code) return row.words;
  }
  return "failed (" + std::to_string(static_cast<int>(result.code)) + ")";
}
