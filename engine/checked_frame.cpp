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

ResultCode SendChecked(uint8_t* frame, int count) {
  frame[count] = FrameChecksum(frame, count);
  for (int attempt = 0;; ++attempt) {
    ForgetEarlierReplies();
    auto sentAt = CurrentLink().Now();
    // A frame that cannot be sent gets no answer: no need to wait for one.
    if (!CurrentLink().Write(frame, count + 1)) return -1;
    switch (WaitFrameReply(ReplyWaitMs, sentAt, count + 1)) {
      case -2:
        return -2;
      case 0:
        return -1;
      case 1:
        return 0;
      default:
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
