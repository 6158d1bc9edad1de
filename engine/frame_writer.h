// Writing the selected image into the device: program frames with the jump into the bootloader,
// the fix block at programEnd and the data EEPROM, each frame checked and resent on refusal.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/checked_frame.h"
#include "engine/frame_plan.h"

// Everything a write needs, as values. The image bytes are only read: the jump and the tail as
// written go into the frames.
struct ImageWrite {
  const uint8_t* program = nullptr;
  int32_t byteCount = 0;  // program bytes that go out
  const uint8_t* eeprom = nullptr;
  int32_t eepromCount = 0;
  std::vector<uint8_t> tail;  // the end of the fix block
  std::vector<uint8_t> jump;  // plain, before any key
  bool plain = false;         // the image travels unscrambled
  FrameGeometry geometry{};
  int32_t programEnd = 0;
  int32_t skipStart = 0;
  int32_t skipLength = 0;
  // The longest the chip's bootloader takes to answer a frame once it has crossed the line.
  std::chrono::milliseconds longestAnswer{60};
};

struct RunState;

// Taken when everything was written, else the result of the frame that ended the write (already
// reported).
FrameResult WriteImage(RunState& run, const ImageWrite& write);
