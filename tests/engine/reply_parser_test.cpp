// The reply parser on the byte sequences bootloaders send.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/reply.h"

namespace {

// A fresh device record and parser for every test, under the names the parser's callers use.
class ReplyParserTest : public ::testing::Test {
 protected:
  void ParseReplyByte(uint8_t b) { ::ParseReplyByte(DeviceInfo, ReplyParser, b); }
  void ClearDeviceInfo() { ::ClearDeviceInfo(DeviceInfo); }
  void Feed(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) ParseReplyByte(b);
  }

  DeviceInfoRecord DeviceInfo{};
  ReplyParserState ReplyParser{};
};

TEST_F(ReplyParserTest, CurrentIdentificationIsCommittedByTheAcknowledgement) {
  Feed({0x56, 0x05, 0x42, 0x02, 0x01});
  EXPECT_EQ(DeviceInfo.chipCode, 0);
  EXPECT_EQ(ReplyParser.ackReceived, 0);
  Feed({0x4B});
  EXPECT_EQ(DeviceInfo.bootloaderVersion, 5);
  EXPECT_EQ(DeviceInfo.chipCode, 0x42);
  EXPECT_EQ(DeviceInfo.printIndex, 2);
  EXPECT_EQ(DeviceInfo.preparationCode, 1);
  EXPECT_EQ(DeviceInfo.versionSeen, 1);
  EXPECT_EQ(ReplyParser.ackReceived, 1);
}

TEST_F(ReplyParserTest, OldBootloaderNamesOnlyItsChip) {
  Feed({0x42, 0x4B});
  EXPECT_EQ(DeviceInfo.chipCode, 0x42);
  EXPECT_EQ(DeviceInfo.bootloaderVersion, 0);
  EXPECT_EQ(DeviceInfo.versionSeen, 0);
}

TEST_F(ReplyParserTest, FifthIdentificationByteStartsAnIdentificationWithoutV) {
  Feed({0x56, 0x05, 0x42, 0x02, 0x01, 0x47, 0x4B});
  EXPECT_EQ(DeviceInfo.chipCode, 0x47);
  EXPECT_EQ(DeviceInfo.bootloaderVersion, 0);
  EXPECT_EQ(DeviceInfo.versionSeen, 0);
  EXPECT_EQ(DeviceInfo.printIndex, 2);
}

TEST_F(ReplyParserTest, VFollowedByKKeepsThePendingDevice) {
  Feed({0x56, 0x05, 0x42, 0x02, 0x01, 0x4B, 0x56, 0x4B});
  EXPECT_EQ(DeviceInfo.bootloaderVersion, 1);
  EXPECT_EQ(DeviceInfo.chipCode, 0x42);
  EXPECT_EQ(DeviceInfo.printIndex, 2);
}

TEST_F(ReplyParserTest, ControlByteInsideAnIdentificationActsAsControl) {
  Feed({0x56, 0x05, 0x4E});
  EXPECT_EQ(ReplyParser.refusalReceived, 1);
  EXPECT_EQ(DeviceInfo.identPosition, 1);
}

TEST_F(ReplyParserTest, ReleaseRecordFillsTextAndSkipRange) {
  Feed({0x56, 0x09, 0xFE, 0x10, 0x11, 0x4B});
  const char* text = "Release 9 of 2021-07-19K";  // 24 bytes, a K among them is data
  Feed({0x52, 0x1C, 0x00});
  for (int i = 0; i < 24; ++i) ParseReplyByte(static_cast<uint8_t>(text[i]));
  Feed({0x00, 0x10, 0x00, 0x01, 0x4B});
  EXPECT_EQ(DeviceInfo.recordComplete, 1);
  EXPECT_EQ(ReplyParser.recordState, 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(DeviceInfo.releaseText), text);
  EXPECT_EQ(DeviceInfo.skipStartBytes[0] | DeviceInfo.skipStartBytes[1] << 8, 0x1000);
  EXPECT_EQ(DeviceInfo.skipLengthBytes[0] | DeviceInfo.skipLengthBytes[1] << 8, 0x0100);
  EXPECT_EQ(DeviceInfo.skipLengthBytes[2], 0);
}

TEST_F(ReplyParserTest, LongRecordLosesItsExcessAndWaitsForK) {
  Feed({0x56, 0x08, 0xFE, 0x10, 0x11, 0x4B, 0x52, 0x20, 0x00});
  for (int i = 0; i < 32; ++i) ParseReplyByte(static_cast<uint8_t>('a' + i % 20));
  Feed({0x4E, 0x56});
  EXPECT_EQ(ReplyParser.refusalReceived, 0);
  EXPECT_EQ(DeviceInfo.recordComplete, 0);
  Feed({0x4B});
  EXPECT_EQ(DeviceInfo.recordComplete, 1);
  EXPECT_EQ(DeviceInfo.skipLengthBytes[1], 'a' + 27 % 20);
}

TEST_F(ReplyParserTest, ROutsideRecordVersionsIsAnIdentificationByte) {
  Feed({0x56, 0x05, 0x42, 0x02, 0x01, 0x4B, 0x52, 0x4B});
  EXPECT_EQ(ReplyParser.recordState, 0);
  EXPECT_EQ(DeviceInfo.chipCode, 0x52);
  EXPECT_EQ(DeviceInfo.bootloaderVersion, 0);
}

// Every device starts from nothing: a K, or an identification cut short, can no longer commit
// the board, preparation or chip of the device before.
TEST_F(ReplyParserTest, ClearDeviceInfoForgetsThePendingIdentification) {
  Feed({0x56, 0x05, 0x42, 0x02, 0x01, 0x4B});
  EXPECT_EQ(DeviceInfo.identComplete, 1);
  ClearDeviceInfo();
  Feed({0x56, 0x09, 0xFE, 0x10, 0x4B});
  EXPECT_EQ(DeviceInfo.chipCode, 0xFE);
  EXPECT_EQ(DeviceInfo.preparationCode, 0) << "not the 0x01 of the device before";
  EXPECT_EQ(DeviceInfo.identComplete, 0);
  EXPECT_EQ(DeviceInfo.identInterrupted, 1);
  ClearDeviceInfo();
  Feed({0x4B});
  EXPECT_EQ(DeviceInfo.chipCode, 0);
  EXPECT_EQ(DeviceInfo.identComplete, 0);
  EXPECT_EQ(DeviceInfo.identInterrupted, 0) << "a lone K interrupts no identification";
}

}  // namespace
