// Frames that write into the device: checksummed frames sent with resends on refusal, their result
// codes and texts, and the two sum frames of multi-device runs that are sent without any wait.
#pragma once

#include <cstdint>

// 0 acknowledged, -1 no reply, -2 stopped by the operator, -3 refused five times, -4 bootloader
// too new.
using ResultCode = int16_t;

// The buffer needs room for count + 1 bytes: the checksum goes at position count.
ResultCode SendChecked(uint8_t* frame, int count);
// Ends the run with a negative code and its text; other codes report nothing.
void ReportResult(ResultCode code);
void SendAccessFrame();
void SendFollowUpFrame();
