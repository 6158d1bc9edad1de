// Board and preparation names by code, with the build's own names and the fallback rows.
#include "images/names.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  int32_t printIndex;
  const char* expected;
};

class PrintNameLookup : public testing::TestWithParam<NameCase> {};

TEST_P(PrintNameLookup, GivesTheRowOrRowTwo) {
  EXPECT_STREQ(PrintName(GetParam().printIndex), GetParam().expected);
}

// Rows 2 to 25 and 32 are the updater build's board names.
INSTANTIATE_TEST_SUITE_P(Indices, PrintNameLookup,
                         testing::Values(NameCase{0, "BASE-14"}, NameCase{1, "UNK"},
                                         NameCase{2, "BASE-14"}, NameCase{16, "MOTOR-2"},
                                         NameCase{25, "BASE-14B"}, NameCase{26, "27"},
                                         NameCase{31, "32"}, NameCase{32, "MOTOR-2X"},
                                         NameCase{33, "BASE-14"}, NameCase{-1, "BASE-14"},
                                         NameCase{255, "BASE-14"}));

TEST(NameTables, BuildsOwnPreparationsSitInRowsEightAndNine) {
  EXPECT_STREQ(PreparationNames(7), "CDC");
  EXPECT_STREQ(PreparationNames(8), "LIN");
  EXPECT_STREQ(PreparationNames(9), "MDB");
  EXPECT_STREQ(PreparationNames(10), "ETH0");
}

TEST(NameTables, RowsOutsideATableReadAsRowZero) {
  EXPECT_STREQ(PrintNames(33), "UNK");
  EXPECT_STREQ(PrintNames(-1), "UNK");
  EXPECT_STREQ(ConnectorNames(33), "UNK");
  EXPECT_STREQ(PreparationNames(11), "UNK");
}

}  // namespace
