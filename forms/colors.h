// Colour values of the window components, in the platform's 0x00BBGGRR form (clRed is 255), plus
// the system colour references that a backend resolves when it draws.
#pragma once

#include <cstdint>

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clYellow = 0x00FFFF;
// System colour references have the top byte set; the low byte names the system colour.
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);

// RGB (0xRRGGBB) of a colour value, system references resolved to their usual desktop values.
uint32_t ColorToRgb(TColor color);
