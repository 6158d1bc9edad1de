// How the components' colours, fonts and pixel sizes look on the Windows desktop: one conversion
// for each, shared by every control the Win32 backend draws. Handles are opaque here.
#pragma once

#include <cstdint>

#include "forms/controls.h"

// The platform's 0x00BBGGRR colour of a component colour, system colours as the desktop has them.
uint32_t ColorRefOf(TColor color);
// A solid brush (an HBRUSH) of the colour, kept for the life of the program.
void* BrushOf(TColor color);
// The font (an HFONT) of a component font, made once and kept. A negative height is the character
// height in pixels, a positive one the whole cell, both at 96 dots per inch.
void* FontOf(const TFont& font);

// The designs give pixels at 96 dots per inch; the screen may have more.
int ToScreenPixels(int designPixels);
int ToDesignPixels(int screenPixels);

// Deletes the kept fonts and brushes and forgets the screen's resolution: the state at start.
void ReleaseLookObjects();
