// Frames that write into the device: checksummed frames sent with resends on refusal, their result
// codes and texts, and the two sum frames of multi-device runs that are sent without any wait.
#pragma once

#include <cstdint>
#include <vector>

// 0 acknowledged, -1 no reply, -2 stopped by the operator, -3 refused five times, -4 bootloader
// too new.
using ResultCode = int16_t;

// Sends the checked frames of one write in order, each with its checksum and resent on refusal.
// The frame taken last is kept: when its refusal turns up after its K was taken (the K was a
// stray), it goes out again before the frame in hand.
class FrameSender {
 public:
  ResultCode Send(std::vector<uint8_t> frame);

 private:
  // Sends the frame until the bootloader takes it; refusals count into `attempt`.
  ResultCode Deliver(const std::vector<uint8_t>& frame, int& attempt);

  std::vector<uint8_t> taken_;
};
// Ends the run with a negative code and its text; other codes report nothing.
void ReportResult(ResultCode code);
void SendAccessFrame();
void SendFollowUpFrame();
