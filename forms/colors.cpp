// Colour values to RGB: plain colours swap their byte order, system colour references take the
// usual desktop colours so that every backend draws the same.
#include "forms/colors.h"

namespace {

struct SystemColor {
  uint8_t index;
  uint32_t rgb;
};

// The system colours' indices as the platform numbers them.
constexpr SystemColor SystemColors[] = {
    {0x05, 0xFFFFFF},  // window background
    {0x08, 0x000000},  // window text
    {0x0F, 0xF0F0F0},  // button face
    {0x10, 0xA0A0A0},  // button shadow
    {0x11, 0x6D6D6D},  // grey text
    {0x12, 0x000000},  // button text
};

}  // namespace

uint32_t ColorToRgb(TColor color) {
  const auto value = static_cast<uint32_t>(color);
  if ((value & 0xFF000000u) != 0) {
    for (const SystemColor& system : SystemColors) {
      if (system.index == (value & 0xFF)) return system.rgb;
    }
    return 0x000000;
  }
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}
