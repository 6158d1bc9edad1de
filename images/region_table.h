// The carried images of the build and the table that selects one by board (print) and chip column;
// pending marks for multi-device runs and the scramble key of inserted bytes.
#pragma once

#include <cstdint>

struct RegionDescriptor {
  uint8_t* tailBytes;
  int32_t tailLength;
  uint8_t* programBytes;  // a run only reads them: the jump goes into its first frame
  int32_t programSize;    // 1 or less: no image
  uint8_t* eepromBytes;
  int32_t eepromCount;
  int8_t plain;  // 0: program bytes stored scrambled
  uint8_t printIndex;
  uint8_t preparationCode;
  int8_t pendingMark;  // row 0: 1 pending, -1 (255) no image, 0 written
  uint8_t followUp;    // row 0: 0 program again, 1 pause, 2 closing frames
};

constexpr int RegionRows = 255;
constexpr int RegionColumns = 47;

// The copy of the selected record that the programming run works on.
struct CurrentImageRecord {
  uint8_t* programBytes;
  int32_t programSize;
  uint8_t* eepromBytes;
  int32_t eepromCount;
  uint8_t* tailBytes;
  int32_t tailLength;
  int32_t plain;
  uint8_t printIndex;
  uint8_t preparationCode;
};

extern RegionDescriptor RegionTable[RegionRows][RegionColumns];
extern CurrentImageRecord CurrentImage;
extern int8_t PendingImageCount;
extern uint8_t ScramblingEnabled;

int8_t BuildRegionTable();
int8_t MarkPendingImages();
uint8_t ChipColumn(uint8_t chipCode);
uint8_t SelectImage(uint8_t chipCode, uint8_t printIndex);
int8_t PendingMark(int column);
void MarkImageDone(int column);
uint8_t FollowUp(int column);
uint8_t ScrambleKey(uint8_t address, uint8_t enable);

// Back to the state at program start (empty table, no current image, scrambling on).
void ResetRegionState();
