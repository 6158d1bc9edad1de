// The region table of the carried images, image selection by chip and board, the pending marks of
// multi-device runs and the scramble key.
#include "images/region_table.h"

#include <algorithm>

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

constexpr int32_t PendingThreshold = 10;  // a row-0 image counts as pending above this size
constexpr uint8_t PrintOutsideTable = 255;

// What a multi-device run does when an already written device of the column answers again.
constexpr uint8_t FollowUpByColumn[] = {0, 0, 0, 0, 0, 0, 2, 2, 0, 1};

const ImageDataSet* FindDataSet(const ImageDataSet* sets, int count, uint8_t row, uint8_t column) {
  const auto end = sets + count;
  const auto found = std::find_if(
      sets, end, [&](const ImageDataSet& set) { return set.row == row && set.column == column; });
  return found == end ? nullptr : found;
}

RegionDescriptor SlotRecord(const Slot& slot, const ImageDataSet& data) {
  RegionDescriptor record{data.tailBytes,   data.tailLength,  data.programBytes,
                          data.programSize, data.eepromBytes, data.eepromCount};
  record.plain = slot.codes == SlotCodes::None ? 0 : data.plain;
  if (slot.codes == SlotCodes::PlainAndImageCodes) {
    record.printIndex = data.printIndex;
    record.preparationCode = data.preparationCode;
  }
  return record;
}

bool ValidCell(int row, int column) {
  return row >= 0 && row < RegionRows && column >= 0 && column < RegionColumns;
}

}  // namespace

RegionTable::RegionTable() : records_(RegionRows * RegionColumns) {}

RegionTable RegionTable::FromDataSets(const ImageDataSet* sets, int count) {
  RegionTable table;
  for (const Slot& slot : Slots) {
    if (const ImageDataSet* data = FindDataSet(sets, count, slot.dataRow, slot.column)) {
      table.Fill(slot.row, slot.column, SlotRecord(slot, *data));
    }
  }
  return table;
}

const RegionDescriptor& RegionTable::At(int row, int column) const {
  static constexpr RegionDescriptor Empty{};
  return ValidCell(row, column) ? records_[row * RegionColumns + column] : Empty;
}

void RegionTable::Fill(int row, int column, const RegionDescriptor& record) {
  if (ValidCell(row, column)) records_[row * RegionColumns + column] = record;
}

RegionTable BuildRegionTable() {
  return RegionTable::FromDataSets(ImageDataSets, ImageDataSetCount);
}

int PendingImages::MarkAll(const RegionTable& table) {
  count_ = 0;
  for (int column = 0; column < Columns; ++column) {
    const bool pending = table.At(0, column).programSize > PendingThreshold;
    marks_[column] = pending ? 1 : -1;
    count_ += pending ? 1 : 0;
  }
  return count_;
}

int8_t PendingImages::Mark(int column) const {
  return column >= 0 && column < Columns ? marks_[column] : -1;
}

void PendingImages::Done(int column) {
  if (column < 0 || column >= Columns) return;
  if (marks_[column] > 0) --count_;
  marks_[column] = 0;
}

uint8_t PendingImages::FollowUp(int column) const {
  return column >= 0 && column < Columns ? FollowUpByColumn[column] : 0;
}

uint8_t ChipColumn(uint8_t chipCode) {
  const ChipInfo* chip = FindChip(chipCode);
  return chip ? chip->column : 0;
}

CurrentImageRecord SelectImage(const RegionTable& table, uint8_t chipCode, uint8_t printIndex) {
  const uint8_t column = ChipColumn(chipCode);
  const int row = printIndex == PrintOutsideTable ? 0 : printIndex;
  const RegionDescriptor& record = table.At(row, column);
  return record.programSize > 1 ? record : table.At(0, column);
}

uint8_t ScrambleKey(uint8_t address, uint8_t enable) {
  return enable ? ScrambleKeyWith(TheBuildConfig.scrambleConstant, address) : 0;
}
