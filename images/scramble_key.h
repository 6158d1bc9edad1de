// The key byte that scrambles a carried image's program bytes, frame by frame; shared by the
// programming run and kestrel-image so that both scramble alike.
#pragma once

#include <cstdint>

// Key of the frame that starts at a device address ending in `address`, under the constant K.
constexpr uint8_t ScrambleKeyWith(uint8_t constant, uint8_t address) {
  return static_cast<uint8_t>(address + constant);
}
