// The carried images of the build and the table that selects one by board (print) and chip column,
// built once per build and read through a const reference; the pending marks of multi-device runs.
#pragma once

#include <cstdint>
#include <vector>

struct ImageDataSet;

struct RegionDescriptor {
  const uint8_t* tailBytes = nullptr;
  int32_t tailLength = 0;
  const uint8_t* programBytes = nullptr;  // a run only reads them: the jump goes into its frame
  int32_t programSize = 0;                // 1 or less: no image
  const uint8_t* eepromBytes = nullptr;
  int32_t eepromCount = 0;
  int8_t plain = 0;  // 0: program bytes stored scrambled
  uint8_t printIndex = 0;
  uint8_t preparationCode = 0;
};

constexpr int RegionRows = 255;
constexpr int RegionColumns = 47;

// The image a programming run works on: a copy of the selected record, whose codes the run reads
// from inside a scrambled image.
using CurrentImageRecord = RegionDescriptor;

class RegionTable {
 public:
  RegionTable();
  // The table of the data sets a build carries, each in the slot its manifest names.
  static RegionTable FromDataSets(const ImageDataSet* sets, int count);

  const RegionDescriptor& At(int row, int column) const;
  // For the builder and for tests that carry images of their own.
  void Fill(int row, int column, const RegionDescriptor& record);

 private:
  std::vector<RegionDescriptor> records_;
};

// Where a column's image stands in a multi-device run.
enum class PendingMark : int8_t { NoImage = -1, Written = 0, Pending = 1 };
// What an already written device of a column gets when it answers again.
enum class WrittenFollowUp : uint8_t {
  ProgramAgain,   // it is written again
  Pause,          // a second's pause, and on to the next device
  ClosingFrames,  // the access and follow-up frames, and on to the next device
};

// The images of a multi-device run still to be written, by row-0 column, and what an already
// written device of a column gets when it answers again. Lives as long as the production line.
class PendingImages {
 public:
  // Marks every column whose row-0 image is large enough to write; returns how many.
  int MarkAll(const RegionTable& table);
  PendingMark Mark(int column) const;
  void Done(int column);
  WrittenFollowUp FollowUp(int column) const;
  int Count() const { return count_; }

 private:
  static constexpr int Columns = 10;
  PendingMark marks_[Columns] = {PendingMark::NoImage, PendingMark::NoImage, PendingMark::NoImage,
                                 PendingMark::NoImage, PendingMark::NoImage, PendingMark::NoImage,
                                 PendingMark::NoImage, PendingMark::NoImage, PendingMark::NoImage,
                                 PendingMark::NoImage};
  int count_ = 0;
};

// The table of the images this build carries.
RegionTable BuildRegionTable();

uint8_t ChipColumn(uint8_t chipCode);
// The image for the chip and board: the board's own, else the column's row-0 image.
CurrentImageRecord SelectImage(const RegionTable& table, uint8_t chipCode, uint8_t printIndex);
// The carried images are stored scrambled.
constexpr uint8_t ScramblingEnabled = 1;

// The key of the build that scrambles the image bytes of the frame at an address ending in
// `address`; 0 when `enable` is 0.
uint8_t ScrambleKey(uint8_t address, uint8_t enable);
