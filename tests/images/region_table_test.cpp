// The region table over the updater build's carried images: selection with its fallbacks, the
// pending marks of multi-device runs and the scramble key.
#include "images/region_table.h"

#include <gtest/gtest.h>

#include "app/build_config.h"

namespace {

class RegionTableTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetRegionState();
    BuildRegionTable();
  }
  void TearDown() override { ResetRegionState(); }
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
  EXPECT_EQ(SelectImage(c.chipCode, c.printIndex), c.column);
  EXPECT_EQ(CurrentImage.programSize, c.programSize);
}

// Rows 16 and 32 of column 6 hold placeholders, so chips 252/254 get the row-0 image.
INSTANTIATE_TEST_SUITE_P(Devices, SelectImageCase,
                         testing::Values(SelectCase{254, 16, 6, 34500},
                                         SelectCase{252, 32, 6, 34500},
                                         SelectCase{254, 255, 6, 34500}, SelectCase{253, 0, 7, 1},
                                         SelectCase{66, 2, 0, 1}, SelectCase{72, 5, 9, 10369},
                                         SelectCase{71, 5, 8, 1}, SelectCase{17, 5, 0, 1}));

TEST_F(RegionTableTest, SelectedImageCarriesAllItsRegions) {
  SelectImage(72, 2);
  EXPECT_EQ(CurrentImage.eepromCount, 1024);
  EXPECT_EQ(CurrentImage.tailLength, 8);
  EXPECT_EQ(CurrentImage.plain, 0);
  EXPECT_EQ(CurrentImage.programBytes, RegionTable[0][9].programBytes);
  SelectImage(71, 0);
  EXPECT_EQ(CurrentImage.eepromCount, 0);
}

TEST_F(RegionTableTest, BoardThirtyTwoCarriesRowSixteensDataSet) {
  EXPECT_EQ(RegionTable[32][6].programSize, 1);
  EXPECT_EQ(RegionTable[32][6].programBytes, RegionTable[16][6].programBytes);
  EXPECT_NE(RegionTable[16][6].programBytes, RegionTable[19][6].programBytes);
}

TEST_F(RegionTableTest, BoardSlotBeatsRowZeroOnceItHoldsAnImage) {
  uint8_t bytes[2] = {};
  RegionTable[16][6].programBytes = bytes;
  RegionTable[16][6].programSize = 2;
  SelectImage(254, 16);
  EXPECT_EQ(CurrentImage.programBytes, bytes);
}

// Each image unscrambles with the key of the device address where its frame starts: frame 0 holds
// the board codes, and the example images hold known bytes in later frames.
TEST_F(RegionTableTest, CarriedImagesUnscrambleWithTheirFrameKeys) {
  const auto plain = [](uint8_t address, int32_t index) {
    return CurrentImage.programBytes[index] ^ ScrambleKey(address, ScramblingEnabled);
  };
  SelectImage(72, 0);
  EXPECT_EQ(plain(0, 14), 5);
  EXPECT_EQ(plain(0, 15), 0x84);
  EXPECT_EQ(plain(10368 & 0xFF, 10368), 0x00);  // the text that ends the image
  SelectImage(254, 0);
  EXPECT_EQ(plain(0, 1024), 16);
  EXPECT_EQ(plain(0, 1025), 0x11);
  EXPECT_EQ(plain(128, 257), 0x03);  // an interrupt vector in the second frame
}

TEST_F(RegionTableTest, StartsWithTheTwoImagesPending) {
  EXPECT_EQ(PendingImageCount, 2);
  for (int column = 0; column < 10; ++column) {
    const bool image = column == 6 || column == 9;
    EXPECT_EQ(PendingMark(column), image ? 1 : -1) << column;
    EXPECT_EQ(FollowUp(column), column == 6 || column == 7 ? 2 : column == 9 ? 1 : 0) << column;
  }
}

TEST_F(RegionTableTest, SmallImageIsSelectableButNeverPending) {
  uint8_t bytes[5] = {};
  RegionTable[0][3].programBytes = bytes;
  RegionTable[0][3].programSize = 5;
  EXPECT_EQ(MarkPendingImages(), 2);
  EXPECT_EQ(PendingMark(3), -1);
  SelectImage(69, 7);
  EXPECT_EQ(CurrentImage.programSize, 5);
}

TEST_F(RegionTableTest, MarkImageDoneCountsEachPendingImageOnce) {
  MarkImageDone(6);
  MarkImageDone(6);
  EXPECT_EQ(PendingImageCount, 1);
  EXPECT_EQ(PendingMark(6), 0);
  MarkImageDone(0);
  EXPECT_EQ(PendingImageCount, 1);
  EXPECT_EQ(PendingMark(0), 0);
  MarkImageDone(9);
  EXPECT_EQ(PendingImageCount, 0);
  EXPECT_EQ(MarkPendingImages(), 2);
}

TEST_F(RegionTableTest, ColumnsOutsideTheTableAreIgnored) {
  MarkImageDone(-1);
  MarkImageDone(RegionColumns);
  EXPECT_EQ(PendingImageCount, 2);
  EXPECT_EQ(PendingMark(RegionColumns), -1);
  EXPECT_EQ(FollowUp(-1), 0);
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
