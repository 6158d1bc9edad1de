// Writing the selected image into the device: jump patch, program frames, the fix block at
// programEnd and the data EEPROM, each frame checked and resent on refusal.
#pragma once

#include <cstdint>

#include "engine/checked_frame.h"

// 0 when everything was written, else the code of the frame that ended the write (already shown).
ResultCode WriteImage(int32_t byteCount, int32_t blockSize, int32_t programEnd,
                      int16_t fillLastBlock);
