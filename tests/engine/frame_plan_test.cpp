// Frame planning without a port: checksums, frame layouts, block lists with skip ranges.
#include "engine/frame_plan.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "images/chip_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr FrameGeometry Pic18{64, 1, false};
constexpr FrameGeometry Pic18Filled{64, 1, true};
constexpr FrameGeometry Pic24{256, 2, false};

Bytes Counting(int count) {
  Bytes bytes(count);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

Bytes Concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(FrameChecksum, MakesTheFrameSumToZero) {
  Bytes zeroSum{0x10, 0xF0};
  EXPECT_EQ(FrameChecksum(zeroSum.data(), 2), 0x00);
  Bytes eeprom = EepromFrameBytes(0, 0x12);
  EXPECT_EQ(FrameChecksum(eeprom.data(), 5), 0xAD);
  Bytes frame{0x00, 0x7E, 0x40, 0x40, 0xFF};
  uint8_t sum = std::accumulate(frame.begin(), frame.end(), 0) + FrameChecksum(frame.data(), 5);
  EXPECT_EQ(sum, 0);
}

TEST(SumFrame, CarriesTheSixteenBitSumHighByteFirst) {
  uint8_t followUp[4] = {0x04, 0x00};
  EXPECT_EQ(SumFrameTail(followUp, 2), 4);
  EXPECT_EQ(Bytes(followUp, followUp + 4), (Bytes{0x04, 0x00, 0x00, 0x04}));
  uint8_t access[19] = {0x00, 15};
  for (int i = 0; i < 15; ++i) access[2 + i] = 'z';
  SumFrameTail(access, 17);
  EXPECT_EQ(access[17] << 8 | access[18], 15 + 15 * 'z');
}

// The 130-byte image, 4 tail bytes and 2 EEPROM bytes on chip 66 with bootloader version 5.
TEST(ProgramFrames, WorkedExchangeOnChip66Version5) {
  const ChipLayoutRecord layout = LayoutOf(*FindChip(66), 5);
  const Bytes image = Counting(130);
  const Bytes jump = KeyedJump(layout.jumpBytes, layout.jumpLength, 0);
  std::vector<ProgramBlock> blocks = PlanProgramBlocks(130, Pic18, 0, 0);
  ASSERT_EQ(blocks.size(), 3u);

  Bytes first = ProgramFrameBytes(image.data(), blocks[0], Pic18, 0xFF, jump);
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 8),
            (Bytes{0x00, 0x00, 0x00, 0x40, 0x40, 0xEF, 0x3F, 0xF0}));
  EXPECT_EQ(Bytes(first.begin() + 8, first.end()), Bytes(image.begin() + 4, image.begin() + 64));
  EXPECT_EQ(image, Counting(130)) << "the image is only read";
  EXPECT_EQ(ProgramFrameBytes(image.data(), blocks[1], Pic18, 0xFF, jump),
            Concat({0x00, 0x00, 0x40, 0x40}, Bytes(image.begin() + 64, image.begin() + 128)));
  EXPECT_TRUE(blocks[2].last);
  EXPECT_EQ(ProgramFrameBytes(image.data(), blocks[2], Pic18, 0xFF),
            (Bytes{0x00, 0x00, 0x80, 0x02, 128, 129}));

  Bytes tail{0xA1, 0xA2, 0xA3, 0xA4};
  Bytes fix = FixFrameBytes(0x7E40, 64, tail.data(), 4, 0);
  EXPECT_EQ(fix, Concat(Concat({0x00, 0x7E, 0x40, 0x40}, Bytes(60, 0xFF)), tail));
  EXPECT_EQ(EepromFrameBytes(1, 0x34), (Bytes{0x40, 0x01, 0x34, 0x01, 0x00}));
}

TEST(ProgramFrames, ImageOfWholeBlocksEndsWithAFullLastFrame) {
  std::vector<ProgramBlock> blocks = PlanProgramBlocks(128, Pic18, 0, 0);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_TRUE(blocks[1].last);
  EXPECT_EQ(ProgramFrameBytes(Counting(128).data(), blocks[1], Pic18, 0xFF)[3], 64);
}

TEST(ProgramFrames, SixteenBitLengthFieldIsHighByteFirst) {
  Bytes image = Counting(256 + 10);
  std::vector<ProgramBlock> blocks = PlanProgramBlocks(266, Pic24, 0, 0);
  ASSERT_EQ(blocks.size(), 2u);
  Bytes full = ProgramFrameBytes(image.data(), blocks[0], Pic24, 0xFF);
  EXPECT_EQ(Bytes(full.begin(), full.begin() + 5), (Bytes{0x00, 0x00, 0x00, 0x01, 0x00}));
  EXPECT_EQ(full.size(), 5u + 256u);
  Bytes last = ProgramFrameBytes(image.data(), blocks[1], Pic24, 0xFF);
  EXPECT_EQ(Bytes(last.begin(), last.begin() + 5), (Bytes{0x00, 0x00, 0x80, 0x00, 0x0A}));
  EXPECT_EQ(last.size(), 5u + 10u);
}

// Chips 71 and 72 fill their last frame with erased flash (scrambled by the block's key).
TEST(ProgramFrames, FilledLastFrameCarriesAWholeBlock) {
  Bytes image = Counting(65);
  std::vector<ProgramBlock> blocks = PlanProgramBlocks(65, Pic18Filled, 0, 0);
  ASSERT_EQ(blocks.size(), 2u);
  Bytes last = ProgramFrameBytes(image.data(), blocks[1], Pic18Filled, 0x5A);
  ASSERT_EQ(last.size(), 4u + 64u);
  EXPECT_EQ(Bytes(last.begin(), last.begin() + 5), (Bytes{0x00, 0x00, 0x40, 0x40, 64}));
  EXPECT_EQ(Bytes(last.begin() + 5, last.end()), Bytes(63, 0x5A));
  EXPECT_EQ(ProgramFrameBytes(image.data(), blocks[0], Pic18Filled, 0x5A).size(), 4u + 64u);
}

TEST(ProgramBlocks, SkipRangeDropsTheBlocksEndingInIt) {
  int32_t bytes = 2 * 0x1400;
  std::vector<int32_t> skipped;
  for (const ProgramBlock& block : PlanProgramBlocks(bytes, Pic24, 0x1000, 0x100)) {
    if (block.skipped) skipped.push_back(block.address);
  }
  EXPECT_EQ(skipped, (std::vector<int32_t>{0x0F80, 0x1000, 0x1080}));
}

TEST(ProgramBlocks, LastBlockIsSentInsideTheSkipRange) {
  std::vector<ProgramBlock> blocks = PlanProgramBlocks(2 * 0x1000 + 20, Pic24, 0x1000, 0x100);
  EXPECT_TRUE(blocks.back().last);
  EXPECT_FALSE(blocks.back().skipped);
  EXPECT_TRUE(blocks[blocks.size() - 2].skipped);
}

TEST(ProgramBlocks, NoImageBytesGiveNoFrames) {
  EXPECT_TRUE(PlanProgramBlocks(0, Pic18, 0, 0).empty());
}

TEST(FixFrame, CarriesAWholeBlockEndingInTheScrambledTail) {
  Bytes tail{1, 2, 3, 4, 5, 6, 7, 8};
  Bytes fix = FixFrameBytes(0xA780, 256, tail.data(), 8, 0x3C);
  ASSERT_EQ(fix.size(), 5u + 256u);
  EXPECT_EQ(Bytes(fix.begin(), fix.begin() + 5), (Bytes{0x00, 0xA7, 0x80, 0x01, 0x00}));
  EXPECT_EQ(Bytes(fix.begin() + 5, fix.end() - 8), Bytes(248, 0xFF ^ 0x3C));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fix[fix.size() - 8 + i], tail[i] ^ 0x3C);
  EXPECT_EQ(FixFrameBytes(0x7E40, 64, nullptr, 0, 0).size(), 4u + 64u);
}

TEST(EepromFrame, AddressWrapsInItsOneByteField) {
  EXPECT_EQ(EepromFrameBytes(0x1FF, 0x77), (Bytes{0x40, 0xFF, 0x77, 0x01, 0x00}));
  EXPECT_EQ(EepromFrameBytes(0x100, 0x77)[1], 0x00);
}

TEST(KeyedJump, ScrambledImageGetsTheJumpXorTheKeyOfAddressZero) {
  const ChipLayoutRecord layout = LayoutOf(*FindChip(254), 9);
  const Bytes jump = KeyedJump(layout.jumpBytes, layout.jumpLength, 0x20);
  EXPECT_EQ(jump, (Bytes{0x20, 0x88, 0x24, 0x20, 0x20, 0x20, 0x20, 0x20}));
  // A jump longer than the first block's share of the image stops at the block's end.
  const Bytes image(16, 0x11);
  const FrameGeometry tiny{4, 2, false};
  std::vector<ProgramBlock> blocks = PlanProgramBlocks(16, tiny, 0, 0);
  EXPECT_EQ(ProgramFrameBytes(image.data(), blocks[0], tiny, 0xFF, jump),
            (Bytes{0x00, 0x00, 0x00, 0x04, 0x20, 0x88, 0x24, 0x20}));
  EXPECT_EQ(ProgramFrameBytes(image.data(), blocks[1], tiny, 0xFF, jump),
            (Bytes{0x00, 0x00, 0x02, 0x04, 0x20, 0x20, 0x20, 0x20}));
  EXPECT_EQ(ProgramFrameBytes(image.data(), blocks[2], tiny, 0xFF, jump),
            (Bytes{0x00, 0x00, 0x04, 0x04, 0x11, 0x11, 0x11, 0x11}));
}

}  // namespace
