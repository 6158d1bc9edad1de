// Catalogue lines of the version dialog: the formatting rules of one line and the walk over the
// carried images.
#include "images/catalogue.h"

#include <gtest/gtest.h>

#include <vector>

#include "images/region_table.h"

namespace {

// printIndex is signed so that -128 can be tested; the preparation code is shown as two lowercase
// hex digits, as 0x0B gives "0b".
struct LineCase {
  int8_t lineNumber;
  int8_t printIndex;
  uint8_t preparationCode;
  const char* expected;
};

class CatalogueLineCase : public testing::TestWithParam<LineCase> {};

// Every case uses the device name "24HJ64" and compares the whole formatted line.
TEST_P(CatalogueLineCase, NamesBoardConnectorAndPreparation) {
  const LineCase& c = GetParam();
  EXPECT_EQ(CatalogueLine(c.lineNumber, "24HJ64", c.printIndex, c.preparationCode), c.expected);
}

// Board names are the updater build's: 2 "BASE-14", 14 "GATE-DB9", 16 "MOTOR-2", 32 "MOTOR-2X".
INSTANTIATE_TEST_SUITE_P(
    Lines, CatalogueLineCase,
    testing::Values(LineCase{0, 16, 0x81, "24HJ64 - MOTOR-2[16PIN] - CAN+SPI  RES[Code:81]"},
                    LineCase{0, 16, 0x90, "24HJ64 - MOTOR-2[16PIN] - UNKNOWN  RES[Code:90]"},
                    LineCase{0, 14, 0x02, "24HJ64 - GATE-DB9[DB9] -    [Code:02]"},
                    LineCase{0, 32, 0x0B, "24HJ64 - MOTOR-2X[16PIN] - UNKNOWN   [Code:0b]"},
                    LineCase{0, 1, 0x18, "24HJ64 - UNK[UNK] - LIN   [Code:18]"},
                    LineCase{0, 0, 0x81, "24HJ64 - BASE-14[14PIN] - UNKNOWN   [Code:81]"},
                    LineCase{5, 33, 0x04, "24HJ64 - BASE-14[14PIN] - UNKNOWN   [Code:04]"},
                    LineCase{6, 0, 0x04, "24HJ64 - UNK[16PIN] - UNKNOWN   [Code:04]"},
                    LineCase{7, -128, 0xFF, "24HJ64 - UNK[16PIN] - UNKNOWN   [Code:ff]"}));

// The table starts as BuildRegionTable returns it, which the first test shows listing one carried
// image; images_ owns each added image, and the table keeps only pointers into it.
class CatalogueWalk : public testing::Test {
 protected:
  // A board-specific image of column 6 whose stored codes read as `printIndex` and 0x11.
  void AddBoardImage(int row, uint8_t printIndex) {
    // Growing images_ moves the inner vectors, and a moved vector keeps its heap buffer, so
    // pointers the table took earlier still reach their bytes.
    std::vector<uint8_t>& bytes = images_.emplace_back(1026, 0xFF);
    // The two code bytes sit just past the first 1024 bytes and are stored XORed with the key, so
    // reading them back gives printIndex and 0x11.
    bytes[1024] = printIndex ^ ScrambleKey(0, ScramblingEnabled);
    bytes[1025] = 0x11 ^ ScrambleKey(0, ScramblingEnabled);
    SetProgram(row, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // The descriptor at column 6 of the row is copied, its program pointer and size replaced, and
  // written back with Fill.
  void SetProgram(int row, const uint8_t* bytes, int32_t size) {
    RegionDescriptor record = table.At(row, 6);
    record.programBytes = bytes;
    record.programSize = size;
    table.Fill(row, 6, record);
  }

  RegionTable table = BuildRegionTable();
  std::vector<std::vector<uint8_t>> images_;
};

TEST_F(CatalogueWalk, ListsTheCarriedImageWithTheCodesItHolds) {
  const std::vector<std::string> expected = {"Device - Print          - Preparation",
                                             "-------------------------------------",
                                             "24HJ64 - MOTOR-2[16PIN] - CAN+SPI   [Code:11]"};
  EXPECT_EQ(CatalogueLines(table), expected);
}

// With row 0's image kept, adding a row 5 image still leaves the header, the rule and one image
// line.
TEST_F(CatalogueWalk, RowZeroImageHidesTheBoardImagesOfItsGroup) {
  AddBoardImage(5, 16);
  EXPECT_EQ(CatalogueLines(table).size(), 3u);
}

TEST_F(CatalogueWalk, WithoutRowZeroImageListsBoardImagesInGroupOrder) {
  // Row 0 keeps its pointer but gets a size of 1, after which the walk lists the board images.
  SetProgram(0, table.At(0, 6).programBytes, 1);
  // Rows are added in descending order, row 19 with print index 0 and the others with their row
  // number; the expected line positions show the walk's own order, not the order of adding.
  for (int row : {19, 16, 11, 8, 7, 6, 5}) AddBoardImage(row, row == 19 ? 0 : row);
  const std::vector<std::string> lines = CatalogueLines(table);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[2], "24HJ64 - CAN-NODE[16PIN] - CAN+SPI   [Code:11]");
  EXPECT_EQ(lines[7], "24HJ64 - MOTOR-2[16PIN] - CAN+SPI   [Code:11]");
  EXPECT_EQ(lines[8], "24HJ64 - UNK[16PIN] - UNKNOWN   [Code:11]");
}

}  // namespace
