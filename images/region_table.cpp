// The region table of the carried images, image selection by chip and board, the pending marks of
// multi-device runs and the scramble key.
#include "images/region_table.h"

#include <algorithm>

#include "app/build_config.h"
#include "images/chip_layout.h"
#include "images/image_data.h"
#include "images/scramble_key.h"

namespace {

// Which of a data set's code fields a slot takes; the others stay 0. Every slot not named here
// takes none.
enum class SlotCodes : uint8_t { None, Plain, PlainAndImageCodes };

struct CodeSlot {
  uint8_t row;
  uint8_t column;
  SlotCodes codes;
};

constexpr CodeSlot CodeSlots[] = {{0, 6, SlotCodes::PlainAndImageCodes}, {0, 7, SlotCodes::Plain}};

// A board that shares another board's firmware: its slot carries that board's data set.
struct SharedSlot {
  uint8_t row;
  uint8_t column;
  uint8_t dataRow;
};

constexpr SharedSlot SharedSlots[] = {{32, 6, 16}};

constexpr int32_t PendingThreshold = 10;  // a row-0 image counts as pending above this size
constexpr uint8_t PrintOutsideTable = 255;

// What a multi-device run does when an already written device of the column answers again.
constexpr WrittenFollowUp FollowUpByColumn[] = {
    WrittenFollowUp::ProgramAgain,  WrittenFollowUp::ProgramAgain,  WrittenFollowUp::ProgramAgain,
    WrittenFollowUp::ProgramAgain,  WrittenFollowUp::ProgramAgain,  WrittenFollowUp::ProgramAgain,
    WrittenFollowUp::ClosingFrames, WrittenFollowUp::ClosingFrames, WrittenFollowUp::ProgramAgain,
    WrittenFollowUp::Pause};

const ImageDataSet* FindDataSet(const ImageDataSet* sets, int count, uint8_t row, uint8_t column) {
  const auto end = sets + count;
  const auto found = std::find_if(
      sets, end, [&](const ImageDataSet& set) { return set.row == row && set.column == column; });
  return found == end ? nullptr : found;
}

SlotCodes CodesOf(int row, int column) {
  for (const CodeSlot& slot : CodeSlots) {
    if (slot.row == row && slot.column == column) return slot.codes;
  }
  return SlotCodes::None;
}

RegionDescriptor SlotRecord(int row, int column, const ImageDataSet& data) {
  const SlotCodes codes = CodesOf(row, column);
  RegionDescriptor record{data.tailBytes,   data.tailLength,  data.programBytes,
                          data.programSize, data.eepromBytes, data.eepromCount};
  record.plain = codes == SlotCodes::None ? 0 : data.plain;
  if (codes == SlotCodes::PlainAndImageCodes) {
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

// The slots are those the build's manifest fills, and the boards that share one of them.
RegionTable RegionTable::FromDataSets(const ImageDataSet* sets, int count) {
  RegionTable table;
  for (int i = 0; i < count; ++i) {
    table.Fill(sets[i].row, sets[i].column, SlotRecord(sets[i].row, sets[i].column, sets[i]));
  }
  for (const SharedSlot& slot : SharedSlots) {
    if (const ImageDataSet* data = FindDataSet(sets, count, slot.dataRow, slot.column)) {
      table.Fill(slot.row, slot.column, SlotRecord(slot.row, slot.column, *data));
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
    marks_[column] = pending ? PendingMark::Pending : PendingMark::NoImage;
    count_ += pending ? 1 : 0;
  }
  return count_;
}

PendingMark PendingImages::Mark(int column) const {
  return column >= 0 && column < Columns ? marks_[column] : PendingMark::NoImage;
}

void PendingImages::Done(int column) {
  if (column < 0 || column >= Columns) return;
  if (marks_[column] == PendingMark::Pending) --count_;
  marks_[column] = PendingMark::Written;
}

WrittenFollowUp PendingImages::FollowUp(int column) const {
  return column >= 0 && column < Columns ? FollowUpByColumn[column] : WrittenFollowUp::ProgramAgain;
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
