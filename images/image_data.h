// The image data sets a build carries, one per filled slot of the region table; kestrel-image
// generates their definitions from images/data/ for each build.
#pragma once

#include <cstdint>

struct ImageDataSet {
  uint8_t row;  // region table slot the data set is made for
  uint8_t column;
  uint8_t* programBytes;  // scrambled unless plain; writable for the jump patch
  int32_t programSize;    // 1 for a placeholder
  uint8_t* eepromBytes;   // always at least one byte, also when eepromCount is 0
  int32_t eepromCount;
  uint8_t* tailBytes;
  int32_t tailLength;
  int8_t plain;
  uint8_t printIndex;  // of a plain image; 0 for a scrambled one, which carries its codes inside
  uint8_t preparationCode;
};

extern ImageDataSet ImageDataSets[];
extern const int ImageDataSetCount;
