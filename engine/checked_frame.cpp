// Checked frame exchange with the bootloader and the sum frames of multi-device runs.
#include "engine/checked_frame.h"

#include <algorithm>
#include <cstring>

#include "engine/frame_plan.h"
#include "engine/link.h"
#include "engine/run_events.h"
#include "engine/run_state.h"

namespace {

struct FrameFailureRow {
  FrameResult result;
  RunCode code;
};

constexpr FrameFailureRow FrameFailures[] = {
    {FrameResult::NoReply, RunCode::NoResponse},
    {FrameResult::Stopped, RunCode::UserAbort},
    {FrameResult::Refused, RunCode::ChecksumError},
    {FrameResult::Unordered, RunCode::RefusalOutOfOrder},
    {FrameResult::Unplaced, RunCode::RefusalTooLate},
};

void WriteSumFrame(RunState& run, uint8_t command, const char* payload) {
  uint8_t frame[2 + 255 + 2];
  size_t length = std::min<size_t>(std::strlen(payload), 255);
  frame[0] = command;
  frame[1] = static_cast<uint8_t>(length);
  std::memcpy(frame + 2, payload, length);
  int count = SumFrameTail(frame, static_cast<int>(length) + 2);
  run.link->Write(frame, count);
}

}  // namespace

void ReportFrameFailure(RunState& run, FrameResult result) {
  for (const FrameFailureRow& row : FrameFailures) {
    if (row.result == result) run.Finish(row.code);
  }
}

void SendAccessFrame(RunState& run) {
  WriteSumFrame(run, 0x00, run.options.accessString.c_str());
}

void SendFollowUpFrame(RunState& run) {
  WriteSumFrame(run, 0x04, "");
}
