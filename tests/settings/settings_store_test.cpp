// The settings store: per-variant keys, round trips, values that are not text, silent failures
// and the reading of a stored port text.
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "kestrel-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    setenv("KESTREL_SETTINGS_ROOT", root.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KESTREL_SETTINGS_ROOT");
    fs::remove_all(root);
  }
  fs::path ValueFile(const char* folder) const { return root / folder / "com"; }
  void Store(const char* folder, const std::string& bytes) const {
    fs::create_directories(root / folder);
    std::ofstream(ValueFile(folder), std::ios::binary) << bytes;
  }

  fs::path root;
};

TEST_F(SettingsStore, EachVariantKeepsItsOwnValueUnderItsKeyPath) {
  WriteSetting("com", "2", 0);
  WriteSetting("com", "7", 1);
  WriteSetting("com", "-1", 2);
  EXPECT_EQ(ReadSetting("com", 0), "2");
  EXPECT_EQ(ReadSetting("com", 1), "7");
  EXPECT_EQ(ReadSetting("com", 2), "-1");
  EXPECT_TRUE(fs::is_regular_file(ValueFile("Software/Palvex/Kestrel")));
  EXPECT_TRUE(fs::is_regular_file(ValueFile("Software/Dravik/Upgrade")));
  EXPECT_TRUE(fs::is_regular_file(ValueFile("Software/Velloro/Loader")));
  // The file holds the text alone, as another tool (or a person) would read it.
  std::ifstream stored(ValueFile("Software/Palvex/Kestrel"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "2");
}

TEST_F(SettingsStore, KeyIndexAboveTwoUsesTheUpdaterKey) {
  EXPECT_STREQ(SettingsKeyPath(0), "Software\\Palvex\\Kestrel\\");
  EXPECT_STREQ(SettingsKeyPath(1), "Software\\Dravik\\Upgrade\\");
  EXPECT_STREQ(SettingsKeyPath(2), "Software\\Velloro\\Loader\\");
  EXPECT_STREQ(SettingsKeyPath(3), SettingsKeyPath(0));
  WriteSetting("com", "4", 255);
  EXPECT_EQ(ReadSetting("com", 0), "4");
}

TEST_F(SettingsStore, FirstRunReadsEmptyAndTheFirstWriteCreatesTheKey) {
  EXPECT_EQ(ReadSetting("com", 1), "");
  EXPECT_FALSE(fs::exists(root / "Software"));
  WriteSetting("com", "3", 1);
  EXPECT_EQ(ReadSetting("com", 1), "3");
  WriteSetting("com", "12", 1);
  EXPECT_EQ(ReadSetting("com", 1), "12");
  // Only the value is left behind, no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "Software/Dravik/Upgrade"), {}), 1);
}

TEST_F(SettingsStore, ValueThatIsNotTextReadsAsEmpty) {
  Store("Software/Palvex/Kestrel", std::string("3\0\x01\x02", 4));
  EXPECT_EQ(ReadSetting("com", 0), "");

  fs::create_directories(ValueFile("Software/Dravik/Upgrade"));
  EXPECT_EQ(ReadSetting("com", 1), "");

  fs::create_directories(root / "Software/Velloro/Loader");
  ASSERT_EQ(mkfifo(ValueFile("Software/Velloro/Loader").c_str(), 0644), 0);
  EXPECT_EQ(ReadSetting("com", 2), "");
}

TEST_F(SettingsStore, OversizedValueReadsAsEmpty) {
  Store("Software/Palvex/Kestrel", "5" + std::string(70000, ' '));
  EXPECT_EQ(ReadSetting("com", 0), "");
}

TEST_F(SettingsStore, WriteThatCannotCreateTheKeyIsSkippedSilently) {
  std::ofstream(root / "Software") << "a file where the key folder belongs";
  WriteSetting("com", "5", 0);
  EXPECT_EQ(ReadSetting("com", 0), "");
}

// Once the key is open, a value that cannot be stored (here: the disk takes no more than one
// byte) is an error for the caller, and the value stored before stays.
TEST_F(SettingsStore, AWriteThatFailsOnceTheKeyIsOpenRaisesTheSetDataError) {
  WriteSetting("com", "7", 1);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = before;
  tiny.rlim_cur = 1;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  std::string message;
  try {
    WriteSetting("com", "12345", 1);
  } catch (const std::exception& error) {
    message = error.what();
  }
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(message, "Failed to set data for 'com'");
  EXPECT_EQ(ReadSetting("com", 1), "7");
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "Software/Dravik/Upgrade"),
                          fs::directory_iterator{}),
            1)
      << "no temporary file is left behind";
}

TEST_F(SettingsStore, ValueNamesCannotLeaveTheirKey) {
  WriteSetting("../com", "5", 0);
  WriteSetting("", "5", 0);
  EXPECT_FALSE(fs::exists(root / "Software/Palvex/com"));
  EXPECT_EQ(ReadSetting("../Kestrel/com", 0), "");
}

TEST(PortFromSetting, ReadsTheLeadingDecimalNumberInSixteenBits) {
  struct Case {
    const char* text;
    int16_t port;
  } cases[] = {
      {"", 0},         {"2", 2},
      {"-1", -1},      {"+7", 7},
      {"  \t9", 9},    {"12abc", 12},
      {"abc", 0},      {"3 4", 3},
      {"-", 0},        {"32767", 32767},
      {"70000", 4464}, {"-32769", 32767},
      {"0x10", 0},     {"99999999999999999999", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(PortFromSetting(c.text), c.port) << '"' << c.text << '"';
}

}  // namespace
