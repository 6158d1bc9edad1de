// The image data sets a build carries, one per filled slot of the region table; kestrel-image
// generates their definitions from images/data/ for each build.
#pragma once

#include <cstdint>

struct ImageDataSet {
  uint8_t row;  // region table slot the data set is made for
  uint8_t column;
  const uint8_t* programBytes;  // scrambled unless plain
  int32_t programSize;          // 1 for a placeholder
  const uint8_t* eepromBytes;   // always at least one byte, also when eepromCount is 0
  int32_t eepromCount;
  const uint8_t* tailBytes;
  int32_t tailLength;
  int8_t plain;
  uint8_t printIndex;  // of a plain image; 0 for a scrambled one, which carries its codes inside
  uint8_t preparationCode;
};

extern const ImageDataSet ImageDataSets[];
extern const int ImageDataSetCount;
