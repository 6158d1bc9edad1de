// Frames that write into the device: checksummed frames sent with resends on refusal, and the two
// sum frames of multi-device runs that are sent without any wait.
#pragma once

#include <cstdint>
#include <vector>

struct RunState;

enum class FrameResult : uint8_t {
  Taken,
  NoReply,
  Stopped,  // by the operator
  Refused,  // refused at every send: a checksum error
};

// Sends the checked frames of one write in order, each with its checksum and resent on refusal.
// The frame taken last is kept: when its refusal turns up after its K was taken (the K was a
// stray), it goes out again before the frame in hand.
class FrameSender {
 public:
  explicit FrameSender(RunState& run) : run_(run) {}
  FrameResult Send(std::vector<uint8_t> frame);

 private:
  // Sends the frame until the bootloader takes it; refusals count into `attempt`.
  FrameResult Deliver(const std::vector<uint8_t>& frame, int& attempt);

  RunState& run_;
  std::vector<uint8_t> taken_;
};

// Ends the run with the outcome of a frame that was not taken.
void ReportFrameFailure(RunState& run, FrameResult result);
void SendAccessFrame(RunState& run);
void SendFollowUpFrame(RunState& run);
