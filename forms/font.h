// Fonts of the window components: face name, height in pixels (negative = character height, the
// form in which the designs give it) and style bits.
#pragma once

#include <cstdint>
#include <string>

#include "forms/colors.h"

using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;

struct TFont {
  std::string name = "MS Sans Serif";
  int height = -11;
  TFontStyles style = 0;
  TColor color = clWindowText;
};
