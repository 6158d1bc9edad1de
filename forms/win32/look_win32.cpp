// Colours, fonts and the scale of the design's pixels on the Windows desktop.
#include "forms/win32/look_win32.h"

#include <windows.h>

#include <map>
#include <string>
#include <tuple>

namespace {

using FontKey = std::tuple<std::string, int, TFontStyles>;

struct LookObjects {
  std::map<FontKey, HFONT> fonts;
  std::map<COLORREF, HBRUSH> brushes;
  int dpi = 0;
};

LookObjects& Look() {
  static LookObjects look;
  return look;
}

int ScreenDpi() {
  LookObjects& look = Look();
  if (look.dpi == 0) {
    HDC screen = GetDC(nullptr);
    look.dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    if (look.dpi <= 0) look.dpi = 96;
  }
  return look.dpi;
}

}  // namespace

uint32_t ColorRefOf(TColor color) {
  const auto value = static_cast<uint32_t>(color);
  if ((value & 0xFF000000u) != 0) return GetSysColor(static_cast<int>(value & 0xFF));
  return value & 0xFFFFFF;
}

void* BrushOf(TColor color) {
  const COLORREF rgb = ColorRefOf(color);
  HBRUSH& brush = Look().brushes[rgb];
  if (!brush) brush = CreateSolidBrush(rgb);
  return brush;
}

void* FontOf(const TFont& font) {
  HFONT& made = Look().fonts[FontKey{font.name, font.height, font.style}];
  if (!made) {
    // CreateFont reads a negative height as the character height and a positive one as the cell,
    // the same convention as the designs.
    made = CreateFontA(ToScreenPixels(font.height), 0, 0, 0,
                       (font.style & fsBold) ? FW_BOLD : FW_NORMAL, (font.style & fsItalic) != 0,
                       (font.style & fsUnderline) != 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       font.name.c_str());
  }
  return made;
}

int ToScreenPixels(int designPixels) {
  return MulDiv(designPixels, ScreenDpi(), 96);
}

int ToDesignPixels(int screenPixels) {
  return MulDiv(screenPixels, 96, ScreenDpi());
}

void ReleaseLookObjects() {
  LookObjects& look = Look();
  for (auto& [key, font] : look.fonts) DeleteObject(font);
  for (auto& [key, brush] : look.brushes) DeleteObject(brush);
  look = LookObjects{};
}
