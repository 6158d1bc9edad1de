// The region table over the updater build's carried images: selection with its fallbacks, the
// pending marks of multi-device runs and the scramble key.
#include "images/region_table.h"

#include <gtest/gtest.h>

#include "app/build_config.h"
#include "images/image_data.h"

namespace {

class RegionTableTest : public testing::Test {
 protected:
  void SetUp() override { pending.MarkAll(table); }
  uint8_t Select(uint8_t chipCode, uint8_t printIndex) {
    image = SelectImage(table, chipCode, printIndex);
    return ChipColumn(chipCode);
  }
  // A slot filled by the test.
  void FillSlot(int row, int column, const uint8_t* bytes, int32_t size) {
    RegionDescriptor record = table.At(row, column);
    record.programBytes = bytes;
    record.programSize = size;
    table.Fill(row, column, record);
  }

  RegionTable table = BuildRegionTable();
  PendingImages pending;
  CurrentImageRecord image;
};

struct SelectCase {
  uint8_t chipCode;
  uint8_t printIndex;
  uint8_t column;
  int32_t programSize;
};

class SelectImageCase : public RegionTableTest, public testing::WithParamInterface<SelectCase> {};

TEST_P(SelectImageCase, ChoosesTheBoardsImageOrRowZero) {
  const SelectCase& c = GetParam();
  EXPECT_EQ(Select(c.chipCode, c.printIndex), c.column);
  EXPECT_EQ(image.programSize, c.programSize);
}

// Rows 16 and 32 of column 6 hold placeholders, so chips 252/254 get the row-0 image.
INSTANTIATE_TEST_SUITE_P(Devices, SelectImageCase,
                         testing::Values(SelectCase{254, 16, 6, 34500},
                                         SelectCase{252, 32, 6, 34500},
                                         SelectCase{254, 255, 6, 34500}, SelectCase{253, 0, 7, 1},
                                         SelectCase{66, 2, 0, 1}, SelectCase{72, 5, 9, 10369},
                                         SelectCase{71, 5, 8, 1}, SelectCase{17, 5, 0, 1}));

TEST_F(RegionTableTest, SelectedImageCarriesAllItsRegions) {
  Select(72, 2);
  EXPECT_EQ(image.eepromCount, 1024);
  EXPECT_EQ(image.tailLength, 8);
  EXPECT_EQ(image.plain, 0);
  EXPECT_EQ(image.programBytes, table.At(0, 9).programBytes);
  Select(71, 0);
  EXPECT_EQ(image.eepromCount, 0);
}

TEST_F(RegionTableTest, BoardThirtyTwoCarriesRowSixteensDataSet) {
  EXPECT_EQ(table.At(32, 6).programSize, 1);
  EXPECT_EQ(table.At(32, 6).programBytes, table.At(16, 6).programBytes);
  EXPECT_NE(table.At(16, 6).programBytes, table.At(19, 6).programBytes);
}

// The slots come from the build's data sets: one for a slot the example builds leave empty fills
// it, and only a shared board's slot is filled besides.
TEST(RegionTableSlots, AreTheOnesTheDataSetsName) {
  const uint8_t bytes[3] = {1, 2, 3};
  const ImageDataSet sets[] = {{3, 2, bytes, 3, bytes, 0, bytes, 0, 1, 7, 8},
                               {16, 6, bytes, 2, bytes, 0, bytes, 0, 1, 0, 0}};
  const RegionTable table = RegionTable::FromDataSets(sets, 2);
  EXPECT_EQ(table.At(3, 2).programSize, 3);
  EXPECT_EQ(table.At(3, 2).programBytes, bytes);
  EXPECT_EQ(table.At(3, 2).plain, 0) << "only slots 0/6 and 0/7 take the plain flag";
  EXPECT_EQ(table.At(32, 6).programSize, 2) << "board 32 shares board 16's firmware";
  EXPECT_EQ(table.At(0, 2).programSize, 0);
  EXPECT_EQ(table.At(2, 0).programSize, 0);
}

TEST_F(RegionTableTest, BoardSlotBeatsRowZeroOnceItHoldsAnImage) {
  uint8_t bytes[2] = {};
  FillSlot(16, 6, bytes, 2);
  Select(254, 16);
  EXPECT_EQ(image.programBytes, bytes);
}

// Each image unscrambles with the key of the device address where its frame starts: frame 0 holds
// the board codes, and the example images hold known bytes in later frames.
TEST_F(RegionTableTest, CarriedImagesUnscrambleWithTheirFrameKeys) {
  const auto plain = [this](uint8_t address, int32_t index) {
    return image.programBytes[index] ^ ScrambleKey(address, ScramblingEnabled);
  };
  Select(72, 0);
  EXPECT_EQ(plain(0, 14), 5);
  EXPECT_EQ(plain(0, 15), 0x84);
  EXPECT_EQ(plain(10368 & 0xFF, 10368), 0x00);  // the text that ends the image
  Select(254, 0);
  EXPECT_EQ(plain(0, 1024), 16);
  EXPECT_EQ(plain(0, 1025), 0x11);
  EXPECT_EQ(plain(128, 257), 0x03);  // an interrupt vector in the second frame
}

TEST_F(RegionTableTest, StartsWithTheTwoImagesPending) {
  EXPECT_EQ(pending.Count(), 2);
  for (int column = 0; column < 10; ++column) {
    const bool image = column == 6 || column == 9;
    EXPECT_EQ(pending.Mark(column), image ? PendingMark::Pending : PendingMark::NoImage) << column;
    EXPECT_EQ(pending.FollowUp(column), column == 6 || column == 7 ? WrittenFollowUp::ClosingFrames
                                        : column == 9              ? WrittenFollowUp::Pause
                                                                   : WrittenFollowUp::ProgramAgain)
        << column;
  }
}

TEST_F(RegionTableTest, SmallImageIsSelectableButNeverPending) {
  uint8_t bytes[5] = {};
  FillSlot(0, 3, bytes, 5);
  EXPECT_EQ(pending.MarkAll(table), 2);
  EXPECT_EQ(pending.Mark(3), PendingMark::NoImage);
  Select(69, 7);
  EXPECT_EQ(image.programSize, 5);
}

TEST_F(RegionTableTest, MarkImageDoneCountsEachPendingImageOnce) {
  pending.Done(6);
  pending.Done(6);
  EXPECT_EQ(pending.Count(), 1);
  EXPECT_EQ(pending.Mark(6), PendingMark::Written);
  pending.Done(0);
  EXPECT_EQ(pending.Count(), 1);
  EXPECT_EQ(pending.Mark(0), PendingMark::Written);
  pending.Done(9);
  EXPECT_EQ(pending.Count(), 0);
  EXPECT_EQ(pending.MarkAll(table), 2);
}

TEST_F(RegionTableTest, ColumnsOutsideTheTableAreIgnored) {
  pending.Done(-1);
  pending.Done(RegionColumns);
  EXPECT_EQ(pending.Count(), 2);
  EXPECT_EQ(pending.Mark(RegionColumns), PendingMark::NoImage);
  EXPECT_EQ(pending.FollowUp(-1), WrittenFollowUp::ProgramAgain);
}

TEST(ScrambleKey, AddsTheBuildConstantModulo256) {
  const uint8_t k = TheBuildConfig.scrambleConstant;
  EXPECT_EQ(ScrambleKey(0, 1), k);
  EXPECT_EQ(ScrambleKey(0xC0, 1), static_cast<uint8_t>(0xC0 + k));
  EXPECT_EQ(ScrambleKey(0xFF, 7), static_cast<uint8_t>(0xFF + k));
}

TEST(ScrambleKey, IsZeroWithScramblingSwitchedOff) {
  for (int address = 0; address < 256; ++address) {
    EXPECT_EQ(ScrambleKey(static_cast<uint8_t>(address), 0), 0) << address;
  }
}

}  // namespace
