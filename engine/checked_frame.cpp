// Checked frame exchange with the bootloader and the sum frames of multi-device runs.
#include "engine/checked_frame.h"

#include <algorithm>
#include <cstring>

#include "app/build_config.h"
#include "engine/frame_plan.h"
#include "engine/link.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/run_state.h"

namespace {

constexpr int ReplyWaitMs = 2000;

struct FrameFailureRow {
  FrameResult result;
  RunCode code;
};

constexpr FrameFailureRow FrameFailures[] = {
    {FrameResult::NoReply, RunCode::NoResponse},
    {FrameResult::Stopped, RunCode::UserAbort},
    {FrameResult::Refused, RunCode::ChecksumError},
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

FrameResult FrameSender::Send(std::vector<uint8_t> frame) {
  frame.push_back(FrameChecksum(frame.data(), static_cast<int>(frame.size())));
  int attempt = 0;
  FrameResult result = FrameResult::Taken;
  if (ForgetEarlierReplies(run_) && !taken_.empty()) result = Deliver(taken_, attempt);
  if (result == FrameResult::Taken) result = Deliver(frame, attempt);
  if (result == FrameResult::Taken) taken_ = std::move(frame);
  return result;
}

FrameResult FrameSender::Deliver(const std::vector<uint8_t>& frame, int& attempt) {
  const int count = static_cast<int>(frame.size());
  for (;; ++attempt) {
    ForgetEarlierReplies(run_);
    auto sentAt = run_.link->Now();
    // A frame that cannot be sent gets no answer: no need to wait for one.
    if (!run_.link->Write(frame.data(), count)) return FrameResult::NoReply;
    const ReplyEvent event = WaitFrameReply(run_, ReplyWaitMs, sentAt, count);
    switch (event) {
      case ReplyEvent::Stopped:
        return FrameResult::Stopped;
      case ReplyEvent::Nothing:
        return FrameResult::NoReply;
      case ReplyEvent::Acknowledged:
        return FrameResult::Taken;
      case ReplyEvent::EarlierRefused:
      case ReplyEvent::Refused:
        // The bootloader answers N when the frame arrived damaged: the same bytes go out again,
        // after the frame before when the refusal was that one's.
        run_.events->Resend(attempt);
        if (attempt + 1 >= run_.options.maxSends) return FrameResult::Refused;
        if (event == ReplyEvent::EarlierRefused && !taken_.empty() && &frame != &taken_) {
          ++attempt;
          const FrameResult earlier = Deliver(taken_, attempt);
          if (earlier != FrameResult::Taken) return earlier;
        }
        break;
    }
  }
}

void ReportFrameFailure(RunState& run, FrameResult result) {
  for (const FrameFailureRow& row : FrameFailures) {
    if (row.result == result) run.Finish(row.code);
  }
}

void SendAccessFrame(RunState& run) {
  WriteSumFrame(run, 0x00, TheBuildConfig.accessString);
}

void SendFollowUpFrame(RunState& run) {
  WriteSumFrame(run, 0x04, "");
}
