// The region table of the carried images, image selection by chip and board, the pending marks of
// multi-device runs and the scramble key.
#include "images/region_table.h"

#include <algorithm>
#include <iterator>

#include "app/build_config.h"
#include "images/chip_layout.h"
#include "images/image_data.h"
#include "images/scramble_key.h"

namespace {

// Which of a data set's code fields a slot takes; the others stay 0.
enum class SlotCodes : uint8_t { None, Plain, PlainAndImageCodes };

struct Slot {
  uint8_t row;
  uint8_t column;
  uint8_t dataRow;  // row of the data set the slot carries
  SlotCodes codes;
};

// The slots this build fills. Row 32 (a board that shares row 16's firmware) carries row 16's
// data set.
// clang-format off
constexpr Slot Slots[] = {
  { 0, 0,  0, SlotCodes::None}, { 0, 1,  0, SlotCodes::None}, { 0, 2,  0, SlotCodes::None},
  { 0, 3,  0, SlotCodes::None}, { 0, 4,  0, SlotCodes::None}, { 0, 5,  0, SlotCodes::None},
  { 0, 6,  0, SlotCodes::PlainAndImageCodes},
  { 0, 7,  0, SlotCodes::Plain},
  { 0, 8,  0, SlotCodes::None}, { 0, 9,  0, SlotCodes::None},
  { 2, 0,  2, SlotCodes::None}, { 4, 0,  4, SlotCodes::None}, { 5, 0,  5, SlotCodes::None},
  { 6, 0,  6, SlotCodes::None},
  { 2, 1,  2, SlotCodes::None}, { 4, 1,  4, SlotCodes::None}, { 5, 1,  5, SlotCodes::None},
  { 6, 1,  6, SlotCodes::None},
  { 5, 6,  5, SlotCodes::None}, { 6, 6,  6, SlotCodes::None}, { 7, 6,  7, SlotCodes::None},
  { 8, 6,  8, SlotCodes::None}, {11, 6, 11, SlotCodes::None}, {16, 6, 16, SlotCodes::None},
  {19, 6, 19, SlotCodes::None}, {32, 6, 16, SlotCodes::None},
};
// clang-format on

constexpr int PendingColumns = 10;
constexpr int32_t PendingThreshold = 10;  // a row-0 image counts as pending above this size
constexpr uint8_t PrintOutsideTable = 255;

// What a multi-device run does when an already written device of the column answers again.
constexpr uint8_t FollowUpByColumn[PendingColumns] = {0, 0, 0, 0, 0, 0, 2, 2, 0, 1};

const ImageDataSet* FindDataSet(uint8_t row, uint8_t column) {
  const auto end = ImageDataSets + ImageDataSetCount;
  const auto found = std::find_if(ImageDataSets, end, [&](const ImageDataSet& set) {
    return set.row == row && set.column == column;
  });
  return found == end ? nullptr : found;
}

void FillSlot(const Slot& slot, const ImageDataSet& data) {
  RegionDescriptor& record = RegionTable[slot.row][slot.column];
  record.tailBytes = data.tailBytes;
  record.tailLength = data.tailLength;
  record.programBytes = data.programBytes;
  record.programSize = data.programSize;
  record.eepromBytes = data.eepromBytes;
  record.eepromCount = data.eepromCount;
  record.plain = slot.codes == SlotCodes::None ? 0 : data.plain;
  if (slot.codes == SlotCodes::PlainAndImageCodes) {
    record.printIndex = data.printIndex;
    record.preparationCode = data.preparationCode;
  }
}

bool ValidColumn(int column) {
  return column >= 0 && column < RegionColumns;
}

void CopyToCurrentImage(const RegionDescriptor& record) {
  CurrentImage = {record.programBytes, record.programSize, record.eepromBytes,
                  record.eepromCount,  record.tailBytes,   record.tailLength,
                  record.plain,        record.printIndex,  record.preparationCode};
}

}  // namespace

RegionDescriptor RegionTable[RegionRows][RegionColumns];
CurrentImageRecord CurrentImage;
int8_t PendingImageCount;
uint8_t ScramblingEnabled = 1;

int8_t BuildRegionTable() {
  for (auto& row : RegionTable) {
    for (RegionDescriptor& record : row) record.programSize = 0;
  }
  for (const Slot& slot : Slots) {
    if (const ImageDataSet* data = FindDataSet(slot.dataRow, slot.column)) FillSlot(slot, *data);
  }
  return MarkPendingImages();
}

int8_t MarkPendingImages() {
  PendingImageCount = 0;
  for (int column = 0; column < PendingColumns; ++column) {
    RegionDescriptor& record = RegionTable[0][column];
    if (record.programSize > PendingThreshold) {
      record.pendingMark = 1;
      ++PendingImageCount;
    } else {
      record.pendingMark = -1;
    }
    record.followUp = FollowUpByColumn[column];
  }
  return PendingImageCount;
}

uint8_t ChipColumn(uint8_t chipCode) {
  const ChipInfo* chip = FindChip(chipCode);
  return chip ? chip->column : 0;
}

uint8_t SelectImage(uint8_t chipCode, uint8_t printIndex) {
  const uint8_t column = ChipColumn(chipCode);
  const int row = printIndex == PrintOutsideTable ? 0 : printIndex;
  const RegionDescriptor& record = RegionTable[row][column];
  CopyToCurrentImage(record.programSize > 1 ? record : RegionTable[0][column]);
  return column;
}

int8_t PendingMark(int column) {
  return ValidColumn(column) ? RegionTable[0][column].pendingMark : -1;
}

void MarkImageDone(int column) {
  if (!ValidColumn(column)) return;
  int8_t& mark = RegionTable[0][column].pendingMark;
  if (mark > 0) --PendingImageCount;
  mark = 0;
}

uint8_t FollowUp(int column) {
  return ValidColumn(column) ? RegionTable[0][column].followUp : 0;
}

uint8_t ScrambleKey(uint8_t address, uint8_t enable) {
  return enable ? ScrambleKeyWith(TheBuildConfig.scrambleConstant, address) : 0;
}

void ResetRegionState() {
  for (auto& row : RegionTable) std::fill(std::begin(row), std::end(row), RegionDescriptor{});
  CurrentImage = {};
  PendingImageCount = 0;
  ScramblingEnabled = 1;
}
