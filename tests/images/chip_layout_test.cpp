// The layout each chip code and bootloader version select, including the jump of codes 71 and 72
// on old bootloaders, and what a run leaves for the next.
#include "images/chip_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LayoutCase {
  uint8_t chipCode;
  uint8_t version;
  int32_t addressUnit;
  int32_t reserve;
  int32_t programEnd;
  std::vector<uint8_t> jump;  // its size is the jumpLength
};

class ChipLayoutByVersion : public testing::TestWithParam<LayoutCase> {
 protected:
  ChipLayoutSelection selection;
};

TEST_P(ChipLayoutByVersion, GivesReserveProgramEndAndJump) {
  const LayoutCase& c = GetParam();
  const ChipInfo* chip = FindChip(c.chipCode);
  ASSERT_NE(chip, nullptr);
  selection.Select(c.chipCode, c.version);
  EXPECT_EQ(selection.Current().addressUnit, c.addressUnit);
  if (chip->family == ChipFamily::Pic18) {
    EXPECT_EQ(selection.Current().reserve, c.reserve);
  }
  EXPECT_EQ(selection.ProgramEnd(*chip), c.programEnd);
  ASSERT_EQ(selection.Current().jumpLength, static_cast<int32_t>(c.jump.size()));
  EXPECT_EQ(std::vector<uint8_t>(selection.Current().jumpBytes,
                                 selection.Current().jumpBytes + c.jump.size()),
            c.jump);
}

// The same facts as values, whatever layout was selected last.
TEST_P(ChipLayoutByVersion, AsValuesDependOnChipAndVersionOnly) {
  const LayoutCase& c = GetParam();
  const ChipInfo* chip = FindChip(c.chipCode);
  ASSERT_NE(chip, nullptr);
  selection.Select(c.chipCode == 66 ? 72 : 66, c.version < 5 ? 5 : 4);
  EXPECT_EQ(ProgramEnd(*chip, c.version), c.programEnd);
  const ChipLayoutRecord layout = LayoutOf(*chip, c.version);
  EXPECT_EQ(layout.addressUnit, c.addressUnit);
  ASSERT_EQ(layout.jumpLength, static_cast<int32_t>(c.jump.size()));
  EXPECT_EQ(std::vector<uint8_t>(layout.jumpBytes, layout.jumpBytes + c.jump.size()), c.jump);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, ChipLayoutByVersion,
    testing::Values(LayoutCase{66, 4, 1, 320, 0x7EC0, {0x80, 0xEF, 0x3F, 0xF0}},
                    LayoutCase{66, 5, 1, 448, 0x7E40, {0x40, 0xEF, 0x3F, 0xF0}},
                    LayoutCase{67, 200, 1, 448, 0x7E40, {0x40, 0xEF, 0x3F, 0xF0}},
                    LayoutCase{69, 0, 1, 320, 0x3EC0, {0x80, 0xEF, 0x1F, 0xF0}},
                    LayoutCase{70, 4, 1, 320, 0x1EC0, {0x80, 0xEF, 0x0F, 0xF0}},
                    LayoutCase{70, 5, 1, 448, 0x1E40, {0x80, 0xEF, 0x0F, 0xF0}},
                    LayoutCase{71, 4, 1, 320, 0x7EC0, {0x80, 0xEF, 0x3F, 0xF0}},
                    LayoutCase{71, 5, 1, 448, 0x7E40, {0x40, 0xEF, 0x3F, 0xF0}},
                    LayoutCase{72, 0, 1, 320, 0xFEC0, {0x80, 0xEF, 0x7F, 0xF0}},
                    LayoutCase{72, 9, 1, 448, 0xFE40, {0x40, 0xEF, 0x7F, 0xF0}},
                    LayoutCase{199, 0, 1, 1088, 0x3BC0, {0x00, 0xEF, 0x1E, 0xF0}},
                    LayoutCase{199, 255, 1, 1088, 0x3BC0, {0x00, 0xEF, 0x1E, 0xF0}},
                    LayoutCase{252, 4, 2, 0, 0xA780, {0x00, 0xA8, 0x04, 0, 0, 0, 0, 0}},
                    LayoutCase{254, 5, 2, 0, 0xA780, {0x00, 0xA8, 0x04, 0, 0, 0, 0, 0}},
                    LayoutCase{253, 7, 2, 0, 0x15380, {0x00, 0x54, 0x04, 0, 0x01, 0, 0, 0}}));

// Every PIC18 jump but code 70's from version 5 on targets the block right above programEnd.
TEST(ChipLayout, Pic18JumpTargetsTheBlockAboveProgramEnd) {
  ChipLayoutSelection selection;
  for (uint8_t code : {66, 67, 68, 69, 70, 71, 72, 199}) {
    for (uint8_t version : {4, 5}) {
      if (code == 70 && version == 5) continue;
      selection.Select(code, version);
      const ChipInfo& chip = *FindChip(code);
      const int32_t target =
          2 * (selection.Current().jumpBytes[0] | selection.Current().jumpBytes[2] << 8 |
               (selection.Current().jumpBytes[3] & 0x0F) << 16);
      EXPECT_EQ(target, selection.ProgramEnd(chip) + chip.blockSize)
          << int{code} << " v" << int{version};
    }
  }
}

TEST(ChipLayout, NextRunOnAnotherFamilyReplacesUnitAndJumpLength) {
  ChipLayoutSelection selection;
  selection.Select(252, 5);
  selection.Select(66, 5);
  EXPECT_EQ(selection.Current().addressUnit, 1);
  EXPECT_EQ(selection.Current().jumpLength, 4);
  EXPECT_EQ(selection.Current().jumpBytes[0], 0x40);
}

TEST(ChipLayout, UnknownCodeKeepsThePreviousJump) {
  ChipLayoutSelection selection;
  selection.Select(253, 5);
  selection.Select(255, 4);
  EXPECT_EQ(selection.Current().addressUnit, 1);
  EXPECT_EQ(selection.Current().reserve, 320);
  EXPECT_EQ(selection.Current().jumpLength, 8);
  EXPECT_EQ(selection.Current().jumpBytes[1], 0x54);
}

TEST(ChipLayout, StartsWithTheInitialJump) {
  ChipLayoutSelection selection;
  selection.Select(66, 5);
  selection = ChipLayoutSelection{};
  EXPECT_EQ(selection.Current().addressUnit, 1);
  EXPECT_EQ(selection.Current().jumpLength, 8);
  EXPECT_EQ(selection.Current().jumpBytes[0], 0x80);
}

TEST(FindChip, KnowsOnlyTheSupportedCodes) {
  EXPECT_EQ(FindChip(0), nullptr);
  EXPECT_EQ(FindChip(65), nullptr);
  EXPECT_EQ(FindChip(255), nullptr);
  const ChipInfo* chip = FindChip(253);
  ASSERT_NE(chip, nullptr);
  EXPECT_STREQ(chip->statusText, "Found 33FJ128 - 24HJ128");
  EXPECT_EQ(chip->column, 7);
  EXPECT_TRUE(FindChip(72)->fillLastBlock);
  EXPECT_FALSE(FindChip(70)->fillLastBlock);
}

}  // namespace
