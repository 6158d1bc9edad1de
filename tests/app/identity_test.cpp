// The window variant rule over keyword sets, and the texts of a build that carries no identity.
#include "app/identity.h"

#include <gtest/gtest.h>

namespace {

struct VariantCase {
  const char* identity;
  WindowVariant expected;
};

class VariantRule : public testing::TestWithParam<VariantCase> {};

// Uses the test build's sets: Upgrade "UP1".."UPX", override "XLD" (holds the first Loader
// keyword "LD"), Loader "LD".."QZ".
TEST_P(VariantRule, PicksTheWindowOfTheFirstMatchingSet) {
  EXPECT_EQ(ChooseWindowVariantFor(GetParam().identity, TheBuildConfig), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Identities, VariantRule,
                         testing::Values(VariantCase{nullptr, WindowVariant::Updater},
                                         VariantCase{"ABC CB 01.02.03.04", WindowVariant::Updater},
                                         VariantCase{"ABC UPX 01.02.03.04", WindowVariant::Upgrade},
                                         VariantCase{"LDZ UP3 01.02.03.04", WindowVariant::Upgrade},
                                         VariantCase{"XLD CB 01.02.03.04", WindowVariant::Updater},
                                         VariantCase{"XLD UP1 01.02.03.04", WindowVariant::Upgrade},
                                         VariantCase{"ABC QZ 01.02.03.04", WindowVariant::Loader},
                                         VariantCase{"ABC LD 01.02.03.04", WindowVariant::Loader},
                                         VariantCase{"abc up1 ld 01.02.03.04",
                                                     WindowVariant::Updater},
                                         VariantCase{"", WindowVariant::Updater}));

TEST(ContainsKeyword, IsACaseSensitiveSubstringTest) {
  EXPECT_TRUE(ContainsKeyword("KST CB 02.07.01.05", "CB 02"));
  EXPECT_TRUE(ContainsKeyword("KST CB 02.07.01.05", "1.05"));
  EXPECT_FALSE(ContainsKeyword("KST CB 02.07.01.05", "kst"));
  EXPECT_FALSE(ContainsKeyword("KST", "KSTX"));
}

TEST(ContainsKeyword, MissingOrEmptyKeywordMatchesNothing) {
  EXPECT_FALSE(ContainsKeyword("KST CB", ""));
  EXPECT_FALSE(ContainsKeyword("KST CB", nullptr));
  EXPECT_FALSE(ContainsKeyword(nullptr, "KST"));
}

TEST(BuildWithoutIdentity, RunsTheUpdaterAndShowsTheFallbackIdentity) {
  EXPECT_EQ(GetFirmwareIdentity(), nullptr);
  EXPECT_EQ(ChooseWindowVariant(), WindowVariant::Updater);
  EXPECT_STREQ(DisplayIdentity(), "TST7 01.02");
  EXPECT_EQ(UpdaterTitle(), "Updater 2.7 - TST7 01.02   [ Jul  9 2021 ]");
  EXPECT_STREQ(BuildTime(), "08:33:26");
}

}  // namespace
