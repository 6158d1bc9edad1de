// Checked frame exchange with the bootloader and the sum frames of multi-device runs.
#include "engine/checked_frame.h"

#include <algorithm>
#include <cstring>

#include "app/build_config.h"
#include "engine/frame_plan.h"
#include "engine/link.h"
#include "engine/reply.h"
#include "engine/run_events.h"

namespace {

constexpr int MaxSends = 5;
constexpr int ReplyWaitMs = 2000;

void WriteSumFrame(uint8_t command, const char* payload) {
  uint8_t frame[2 + 255 + 2];
  size_t length = std::min<size_t>(std::strlen(payload), 255);
  frame[0] = command;
  frame[1] = static_cast<uint8_t>(length);
  std::memcpy(frame + 2, payload, length);
  int count = SumFrameTail(frame, static_cast<int>(length) + 2);
  CurrentLink().Write(frame, count);
}

}  // namespace

ResultCode FrameSender::Send(std::vector<uint8_t> frame) {
  frame.push_back(FrameChecksum(frame.data(), static_cast<int>(frame.size())));
  int attempt = 0;
  ResultCode code = 0;
  if (ForgetEarlierReplies() && !taken_.empty()) code = Deliver(taken_, attempt);
  if (code == 0) code = Deliver(frame, attempt);
  if (code == 0) taken_ = std::move(frame);
  return code;
}

ResultCode FrameSender::Deliver(const std::vector<uint8_t>& frame, int& attempt) {
  const int count = static_cast<int>(frame.size());
  for (;; ++attempt) {
    ForgetEarlierReplies();
    auto sentAt = CurrentLink().Now();
    // A frame that cannot be sent gets no answer: no need to wait for one.
    if (!CurrentLink().Write(frame.data(), count)) return -1;
    switch (WaitFrameReply(ReplyWaitMs, sentAt, count)) {
      case ReplyEvent::Stopped:
        return -2;
      case ReplyEvent::Nothing:
        return -1;
      case ReplyEvent::Acknowledged:
        return 0;
      case ReplyEvent::EarlierRefused:
        // The frame before was refused after all: it goes out again, then this one.
        Events().Resend(attempt);
        if (attempt + 1 >= MaxSends) return -3;
        if (!taken_.empty() && &frame != &taken_) {
          ++attempt;
          ResultCode code = Deliver(taken_, attempt);
          if (code != 0) return code;
        }
        break;
      case ReplyEvent::Refused:
        // The bootloader answers N when the frame arrived damaged: the same bytes go out again.
        Events().Resend(attempt);
        if (attempt + 1 >= MaxSends) return -3;
        break;
    }
  }
}

void ReportResult(ResultCode code) {
  if (code < 0 && *ResultText(code) != 0) FinishRun(static_cast<RunCode>(code), ResultText(code));
}

void SendAccessFrame() {
  WriteSumFrame(0x00, TheBuildConfig.accessString);
}

void SendFollowUpFrame() {
  WriteSumFrame(0x04, "");
}
