// The settings store: per-variant keys, round trips, values that are not text, the user's own
// store beside the machine-wide one, silent failures and the reading of a stored port text.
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
    root = PrivateFolder();
    config = PrivateFolder();
    setenv("KESTREL_SETTINGS_ROOT", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KESTREL_SETTINGS_ROOT");
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root);
    fs::remove_all(config);
  }
  static fs::path PrivateFolder() {
    std::string pattern = ::testing::TempDir() + "kestrel-settings-XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
    return pattern;
  }
  fs::path ValueFile(const char* folder) const { return root / folder / "com"; }
  fs::path UserValueFile(const char* folder) const { return config / "kestrel" / folder / "com"; }
  static void Put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  void Store(const char* folder, const std::string& bytes) const { Put(ValueFile(folder), bytes); }
  static std::string Content(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
  }
  // The machine-wide store as a user without write access sees it, in a way root respects too:
  // its root lies below a regular file, so no key folder can be made there.
  void CloseMachineStore() const {
    std::ofstream(root / "file") << "not a folder";
    setenv("KESTREL_SETTINGS_ROOT", (root / "file/settings").c_str(), 1);
  }

  fs::path root;    // the machine-wide store
  fs::path config;  // the user's configuration folder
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

TEST_F(SettingsStore, WriteThatCanCreateNeitherKeyIsSkippedSilently) {
  std::ofstream(root / "Software") << "a file where the key folder belongs";
  std::ofstream(config / "kestrel") << "a file where the user's store belongs";
  WriteSetting("com", "5", 0);
  EXPECT_EQ(ReadSetting("com", 0), "");
}

// Windows keeps a value that a program may not write to its machine-wide key in the user's own
// store and reads it back from there first; so does the program here.
TEST_F(SettingsStore, UserStoreKeepsTheValueWhenTheMachineKeyCannotBeCreated) {
  CloseMachineStore();
  const mode_t umaskBefore = umask(0);
  WriteSetting("com", "5", 1);
  umask(umaskBefore);
  std::ifstream stored(UserValueFile("Software/Dravik/Upgrade"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "5");
  EXPECT_EQ(ReadSetting("com", 1), "5");
  for (fs::path folder = UserValueFile("Software/Dravik/Upgrade").parent_path(); folder != config;
       folder = folder.parent_path()) {
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
  }
  EXPECT_EQ(ReadSetting("com", 0), "") << "the other variants' keys stay apart";
}

TEST_F(SettingsStore, TheUsersValueIsReadBeforeTheMachines) {
  struct Case {
    const char* machine;  // null: no value
    const char* user;
    const char* read;
  } cases[] = {
      {"7", "5", "5"},
      {"7", nullptr, "7"},
      {nullptr, "5", "5"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine ? c.machine : "-") + "/" + (c.user ? c.user : "-"));
    fs::remove_all(root / "Software");
    fs::remove_all(config / "kestrel");
    if (c.machine) Store("Software/Velloro/Loader", c.machine);
    if (c.user) Put(UserValueFile("Software/Velloro/Loader"), c.user);
    EXPECT_EQ(ReadSetting("com", 2), c.read);
  }
}

// Once the machine's key takes the value again, the one the user kept meanwhile would otherwise
// hide every later choice.
TEST_F(SettingsStore, AMachineWriteRetiresTheValueTheUserKept) {
  const std::string machineRoot = root.string();
  CloseMachineStore();
  WriteSetting("com", "5", 0);
  ASSERT_EQ(ReadSetting("com", 0), "5");
  setenv("KESTREL_SETTINGS_ROOT", machineRoot.c_str(), 1);
  WriteSetting("com", "7", 0);
  EXPECT_EQ(ReadSetting("com", 0), "7");
  EXPECT_FALSE(fs::exists(UserValueFile("Software/Palvex/Kestrel")));
}

TEST_F(SettingsStore, MachineStoreFoldersAreWritableByTheirOwnerOnly) {
  setenv("KESTREL_SETTINGS_ROOT", (root / "var/settings").c_str(), 1);
  const mode_t umaskBefore = umask(0);
  WriteSetting("com", "5", 0);
  umask(umaskBefore);
  const fs::perms expected = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  for (fs::path folder = ValueFile("var/settings/Software/Palvex/Kestrel").parent_path();
       folder != root; folder = folder.parent_path()) {
    EXPECT_EQ(fs::status(folder).permissions(), expected) << folder;
  }
}

// The user's store follows the XDG rule: XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config; without either there is none and the write is skipped.
TEST_F(SettingsStore, TheUsersStoreLiesInTheUsersConfigurationFolder) {
  struct Case {
    const char* xdgConfigHome;  // null: unset
    const char* home;
    const char* storeBelowConfig;  // null: no store
  } cases[] = {
      {"config", "home", "config/kestrel"},
      {"", "home", "home/.config/kestrel"},
      {nullptr, "home", "home/.config/kestrel"},
      {"relative", "home", "home/.config/kestrel"},
      {nullptr, nullptr, nullptr},
  };
  const char* homeBefore = std::getenv("HOME");
  const std::string savedHome = homeBefore ? homeBefore : "";
  CloseMachineStore();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdgConfigHome ? c.xdgConfigHome : "(unset)") + " " +
                 (c.home ? c.home : "(unset)"));
    fs::remove_all(config);
    fs::create_directories(config);
    auto setOrUnset = [this](const char* variable, const char* value) {
      if (!value) {
        unsetenv(variable);
      } else if (*value && std::string(value) != "relative") {
        setenv(variable, (config / value).c_str(), 1);
      } else {
        setenv(variable, value, 1);
      }
    };
    setOrUnset("XDG_CONFIG_HOME", c.xdgConfigHome);
    setOrUnset("HOME", c.home);
    WriteSetting("com", "9", 0);
    if (c.storeBelowConfig) {
      EXPECT_TRUE(fs::is_regular_file(config / c.storeBelowConfig / "Software/Palvex/Kestrel/com"));
      EXPECT_EQ(ReadSetting("com", 0), "9");
    } else {
      EXPECT_EQ(std::distance(fs::directory_iterator(config), {}), 0) << "nothing was written";
      EXPECT_EQ(ReadSetting("com", 0), "");
    }
  }
  if (homeBefore) setenv("HOME", savedHome.c_str(), 1);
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

// Whoever may write a key's folder can put something at the name a write goes through first; the
// program (run as root, say) must neither write through it nor take it over as its value.
TEST_F(SettingsStore, AWriteNeverGoesThroughWhatIsPlantedAtItsTemporaryName) {
  struct Case {
    const char* planted;
    bool victimExists;  // the link's target exists before the write
  } cases[] = {
      {"link to a file", true},
      {"link to no file yet", false},
      {"a planted file", false},
  };
  const fs::path key = root / "Software/Palvex/Kestrel";
  const fs::path temporary = key / ("com.new." + std::to_string(getpid()));
  const fs::path victim = config / "victim";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planted);
    fs::remove_all(root / "Software");
    fs::remove(victim);
    fs::create_directories(key);
    if (c.victimExists) Put(victim, "precious");
    if (std::string(c.planted) == "a planted file") {
      Put(temporary, "planted");
    } else {
      fs::create_symlink(victim, temporary);
    }
    WriteSetting("com", "6", 0);
    EXPECT_EQ(ReadSetting("com", 0), "6");
    EXPECT_FALSE(fs::is_symlink(key / "com"));
    if (c.victimExists) {
      EXPECT_EQ(Content(victim), "precious");
    } else {
      EXPECT_FALSE(fs::exists(victim));
    }
    // What was planted stays as it was and nothing else is left beside the value.
    if (std::string(c.planted) == "a planted file") {
      EXPECT_EQ(Content(temporary), "planted");
    } else {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(temporary)));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(key), {}), 2);
  }
}

// A key folder (or one of its parents below the store's root) that is a link is not the store's
// own; it is treated as a key that cannot be opened, so neither a read nor a write follows it,
// nor the removal of a value the user kept.
TEST_F(SettingsStore, AKeyFolderThatIsALinkIsNeverFollowed) {
  struct Case {
    bool inUserStore;       // else in the machine-wide store
    const char* linked;     // the folder that is a link, below the store's root
    bool machineClosed;     // the machine-wide store cannot be written
    const char* readAfter;  // what a read gives after writing "9"
  } cases[] = {
      {false, "Software/Palvex/Kestrel", false, "9"},  // the value goes to the user's store
      {false, "Software", false, "9"},
      {true, "Software/Palvex/Kestrel", false, "9"},  // the machine's key takes it
      {true, "Software/Palvex/Kestrel", true, ""},    // neither key: skipped
      {true, "Software", true, ""},
  };
  const std::string machineRoot = root.string();
  const fs::path elsewhere = root.parent_path() / (root.filename().string() + "-elsewhere");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.inUserStore ? "user " : "machine ") + c.linked +
                 (c.machineClosed ? ", machine closed" : ""));
    setenv("KESTREL_SETTINGS_ROOT", machineRoot.c_str(), 1);
    fs::remove_all(root);
    fs::remove_all(config);
    fs::remove_all(elsewhere);
    fs::create_directories(root);
    fs::create_directories(config);
    const fs::path storeRoot = c.inUserStore ? config / "kestrel" : root;
    const fs::path link = storeRoot / c.linked;
    const fs::path victim =
        elsewhere / fs::path("Software/Palvex/Kestrel").lexically_relative(c.linked) / "com";
    Put(victim, "5");
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(elsewhere, link);
    if (c.machineClosed) CloseMachineStore();
    EXPECT_EQ(ReadSetting("com", 0), "");
    WriteSetting("com", "9", 0);
    EXPECT_EQ(ReadSetting("com", 0), c.readAfter);
    EXPECT_EQ(Content(victim), "5");
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(elsewhere)) {
      files += entry.is_regular_file();
    }
    EXPECT_EQ(files, 1u) << "nothing was written beside it";
  }
  fs::remove_all(elsewhere);
}

// Whatever is planted as the value, in either store, reads as empty (port 0) without blocking on
// a FIFO, reading a huge file whole or following a link.
TEST_F(SettingsStore, APlantedValueThatIsNotAFileOfTextReadsAsEmpty) {
  const char* kinds[] = {"FIFO", "huge file", "link to a text file", "link to a FIFO"};
  const fs::path target = config / "target";
  for (bool inUserStore : {false, true}) {
    for (const char* kind : kinds) {
      SCOPED_TRACE(std::string(kind) +
                   (inUserStore ? " in the user's store" : " in the machine's"));
      fs::remove_all(root / "Software");
      fs::remove_all(config);
      fs::create_directories(config);
      const fs::path value = inUserStore ? UserValueFile("Software/Palvex/Kestrel")
                                         : ValueFile("Software/Palvex/Kestrel");
      fs::create_directories(value.parent_path());
      const std::string k = kind;
      if (k == "FIFO") {
        ASSERT_EQ(mkfifo(value.c_str(), 0644), 0);
      } else if (k == "huge file") {
        Put(value, "5");
        fs::resize_file(value, std::uintmax_t{1} << 32);
      } else if (k == "link to a text file") {
        Put(target, "5");
        fs::create_symlink(target, value);
      } else {
        ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
        fs::create_symlink(target, value);
      }
      EXPECT_EQ(ReadSetting("com", 0), "");
    }
  }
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
