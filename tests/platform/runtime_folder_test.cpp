// The runtime folder when the system gives none: the shared name in the temporary folder is used
// only when it is this user's own private folder, never one that someone else could have placed.
#include "platform/runtime_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

class PortFolderFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    temporary = (fs::temp_directory_path() / "kestrel-fallback-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(temporary.data()), nullptr);
    shared = temporary + "/kestrel-" + std::to_string(getuid());
  }
  void TearDown() override { fs::remove_all(temporary); }

  std::string temporary;
  std::string shared;
};

bool IsPrivateFolderOfOurs(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 0777) == 0700;
}

void MakeFolder(const std::string& path, mode_t mode) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

TEST_F(PortFolderFallback, TheSharedNameIsKeptWhenItIsOurOwnPrivateFolder) {
  EXPECT_EQ(TemporaryRuntimeFolder(temporary), shared) << "made when missing";
  EXPECT_TRUE(IsPrivateFolderOfOurs(shared));
  EXPECT_EQ(TemporaryRuntimeFolder(temporary), shared)
      << "found again, so a simulated device of the same user meets the program there";
}

TEST_F(PortFolderFallback, AFolderSomeoneElseCouldHavePlacedOrFilledIsNotUsed) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
    bool needsRoot;
  } cases[] = {
      {"writable by everybody", [](const std::string& path) { MakeFolder(path, 0777); }, false},
      {"writable by its group", [](const std::string& path) { MakeFolder(path, 0770); }, false},
      {"open to others' reading", [](const std::string& path) { MakeFolder(path, 0755); }, false},
      {"a link to a private folder",
       [this](const std::string& path) {
         MakeFolder(temporary + "/elsewhere", 0700);
         fs::create_directory_symlink(temporary + "/elsewhere", path);
       },
       false},
      {"a file", [](const std::string& path) { close(creat(path.c_str(), 0600)); }, false},
      {"another user's private folder",
       [](const std::string& path) {
         MakeFolder(path, 0700);
         ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) continue;
    fs::remove_all(temporary);
    fs::create_directory(temporary);
    c.plant(shared);
    const std::string used = TemporaryRuntimeFolder(temporary);
    EXPECT_NE(used, shared);
    EXPECT_TRUE(IsPrivateFolderOfOurs(used)) << used;
    EXPECT_EQ(fs::path(used).parent_path(), fs::path(temporary)) << used;
    EXPECT_TRUE(fs::is_empty(used));
  }
}

}  // namespace
