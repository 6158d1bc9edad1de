// Frames that write into the device: checksummed frames sent with resends on refusal, and the two
// sum frames of multi-device runs that are sent without any wait.
#pragma once

#include <cstdint>

struct RunState;

enum class FrameResult : uint8_t {
  Taken,
  NoReply,
  Stopped,  // by the operator
  Refused,  // refused at every send: a checksum error
  // A refusal that may be an EEPROM frame's after a later one went out: sending it again would
  // move the EEPROM, so the write ends.
  Unordered,
  // A refusal that came when no frame could still be refused: the device answered slower than its
  // longest answer time, and the frame it refused cannot be named.
  Unplaced,
};

// Ends the run with the outcome of a frame that was not taken.
void ReportFrameFailure(RunState& run, FrameResult result);
void SendAccessFrame(RunState& run);
void SendFollowUpFrame(RunState& run);
