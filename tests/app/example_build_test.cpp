// Checks one example build's configuration: its identity chooses the build's window, and every
// text has the form the windows and the device protocol expect.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "app/identity.h"

namespace {

const std::regex KeywordForm("[A-Z0-9.]{2,7}");

WindowVariant ExpectedVariant() {
  const std::string build = KESTREL_BUILD;
  if (build == "upgrade") return WindowVariant::Upgrade;
  if (build == "loader") return WindowVariant::Loader;
  return WindowVariant::Updater;
}

template <typename Keywords>
void ExpectKeywords(const Keywords& keywords) {
  for (const char* keyword : keywords) {
    ASSERT_NE(keyword, nullptr);
    EXPECT_TRUE(std::regex_match(keyword, KeywordForm)) << keyword;
  }
}

TEST(ExampleBuild, IdentityChoosesTheBuildsWindow) {
  EXPECT_EQ(ChooseWindowVariant(), ExpectedVariant());
  EXPECT_EQ(ContainsKeyword(DisplayIdentity(), TheBuildConfig.multiDeviceKeyword),
            ExpectedVariant() == WindowVariant::Upgrade);
}

TEST(ExampleBuild, IdentitiesHaveTheirForms) {
  EXPECT_TRUE(std::regex_match(
      GetFirmwareIdentity(), std::regex("[A-Z]+ [A-Z0-9]{1,4} \\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d")))
      << GetFirmwareIdentity();
  EXPECT_TRUE(
      std::regex_match(TheBuildConfig.fallbackIdentity, std::regex("[A-Z]+[0-9]+ \\d\\d\\.\\d\\d")))
      << TheBuildConfig.fallbackIdentity;
  EXPECT_TRUE(std::regex_match(BuildDate(), std::regex("[A-Z][a-z]{2} [ 1-3]\\d \\d{4}")));
  EXPECT_TRUE(std::regex_match(BuildTime(), std::regex("\\d\\d:\\d\\d:\\d\\d")));
}

TEST(ExampleBuild, KeywordSetsKeepTheirRules) {
  const BuildConfig& config = TheBuildConfig;
  ExpectKeywords(config.upgradeKeywords);
  ExpectKeywords(config.loaderKeywords);
  ExpectKeywords(config.noLogoKeywords);
  ExpectKeywords(config.primaryLogoKeywords);
  ExpectKeywords(config.wakeSelector1Keywords);
  ExpectKeywords(std::array{config.updaterOverrideKeyword, config.wakeSelector2Keyword,
                            config.multiDeviceKeyword});
  EXPECT_TRUE(ContainsKeyword(config.updaterOverrideKeyword, config.loaderKeywords[0]));
  EXPECT_STREQ(config.noLogoKeywords[0], config.updaterOverrideKeyword);
}

TEST(ExampleBuild, AccessStringIsFifteenLettersAndDigits) {
  EXPECT_TRUE(std::regex_match(TheBuildConfig.accessString, std::regex("[A-Za-z0-9]{15}")));
}

}  // namespace
