// Telling a station's profile from the build's identity and carried images.
#include "cli/station_profile.h"

#include <cstdio>

#include "cli/sha256.h"
#include "images/image_data.h"
#include "images/names.h"
#include "present/run_texts.h"

namespace {

std::string ImageChecksum(const ImageDataSet& image) {
  Sha256 sum;
  sum.Add(image.programBytes, static_cast<size_t>(image.programSize));
  sum.Add(image.eepromBytes, static_cast<size_t>(image.eepromCount));
  sum.Add(image.tailBytes, static_cast<size_t>(image.tailLength));
  return sum.Hex();
}

}  // namespace

std::string ProfileLine(WindowVariant variant) {
  return WindowTitle(variant);
}

std::string ProfileText(WindowVariant variant) {
  std::string text = "station profile (locked): " + ProfileLine(variant) + "\n";
  int images = 0;
  for (int i = 0; i < ImageDataSetCount; ++i) {
    const ImageDataSet& image = ImageDataSets[i];
    if (image.programSize <= 1) continue;
    ++images;
    char line[256];
    std::snprintf(line, sizeof line,
                  "  image row %u column %u (%s): %d program bytes, %d EEPROM bytes, sha256 %s\n",
                  static_cast<unsigned>(image.row), static_cast<unsigned>(image.column),
                  image.row ? PrintName(image.row) : "any board",
                  static_cast<int>(image.programSize), static_cast<int>(image.eepromCount),
                  ImageChecksum(image).c_str());
    text += line;
  }
  if (images == 0) text += "  no image: this build writes nothing\n";
  return text;
}
