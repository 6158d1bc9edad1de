// Loading the logos from the bitmap resources once and drawing them, alpha blended, into images.
#include "forms/win32/picture_win32.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "forms/win32/look_win32.h"

namespace {

struct Picture {
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
  bool alpha = false;
};

std::map<std::string, Picture>& Pictures() {
  static std::map<std::string, Picture> pictures;
  return pictures;
}

// AlphaBlend takes colours already multiplied by their alpha; the resources hold them plain.
void PremultiplyAlpha(const DIBSECTION& section) {
  auto* pixel = static_cast<BYTE*>(section.dsBm.bmBits);
  const long count = static_cast<long>(section.dsBm.bmWidth) * std::abs(section.dsBm.bmHeight);
  for (long i = 0; i < count; ++i, pixel += 4) {
    for (int channel = 0; channel < 3; ++channel) pixel[channel] = pixel[channel] * pixel[3] / 255;
  }
}

// The resource compiler names resources by identifiers: "primary-logo" is PRIMARY_LOGO.
std::string ResourceName(const std::string& picture) {
  std::string name = picture;
  for (char& c : name)
    c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

const Picture& LoadPicture(const std::string& name) {
  auto [found, added] = Pictures().try_emplace(name);
  Picture& picture = found->second;
  if (!added || name.empty()) return picture;
  picture.bitmap =
      static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), ResourceName(name).c_str(),
                                      IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  DIBSECTION section{};
  if (!picture.bitmap || GetObjectA(picture.bitmap, sizeof section, &section) != sizeof section)
    return picture;
  picture.width = section.dsBm.bmWidth;
  picture.height = std::abs(section.dsBm.bmHeight);
  picture.alpha = section.dsBm.bmBitsPixel == 32 && section.dsBm.bmBits;
  if (picture.alpha) PremultiplyAlpha(section);
  return picture;
}

// Where the picture goes in an area of width by height: its own size unless stretched, or shrunk
// to fit when proportional; in the middle when centred or proportional, else at the top left.
RECT PlacePicture(const TImage& image, const Picture& picture, int width, int height) {
  int shownWidth = ToScreenPixels(picture.width), shownHeight = ToScreenPixels(picture.height);
  const bool tooBig = shownWidth > width || shownHeight > height;
  if (image.stretch || (image.proportional && tooBig)) {
    if (image.proportional) {
      const double scale = std::min(static_cast<double>(width) / picture.width,
                                    static_cast<double>(height) / picture.height);
      shownWidth = static_cast<int>(picture.width * scale);
      shownHeight = static_cast<int>(picture.height * scale);
    } else {
      shownWidth = width;
      shownHeight = height;
    }
  }
  const bool middle = image.center || image.proportional;
  const int left = middle ? (width - shownWidth) / 2 : 0;
  const int top = middle ? (height - shownHeight) / 2 : 0;
  return RECT{left, top, left + shownWidth, top + shownHeight};
}

}  // namespace

void DrawPicture(const TImage& image, void* deviceContext, int width, int height) {
  const Picture& picture = LoadPicture(image.picture);
  if (!picture.bitmap || picture.width == 0 || picture.height == 0) return;
  auto* target = static_cast<HDC>(deviceContext);
  HDC source = CreateCompatibleDC(target);
  HGDIOBJ previous = SelectObject(source, picture.bitmap);
  const RECT place = PlacePicture(image, picture, width, height);
  const int placeWidth = place.right - place.left, placeHeight = place.bottom - place.top;
  if (picture.alpha) {
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(target, place.left, place.top, placeWidth, placeHeight, source, 0, 0, picture.width,
               picture.height, blend);
  } else {
    SetStretchBltMode(target, HALFTONE);
    StretchBlt(target, place.left, place.top, placeWidth, placeHeight, source, 0, 0, picture.width,
               picture.height, SRCCOPY);
  }
  SelectObject(source, previous);
  DeleteDC(source);
}

void ReleasePictures() {
  for (auto& [name, picture] : Pictures())
    if (picture.bitmap) DeleteObject(picture.bitmap);
  Pictures().clear();
}
