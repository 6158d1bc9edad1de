// The runtime folder on Windows: the user's local application data when there is such a folder,
// else a folder of this user's in the temporary folder that is a real folder, never a link.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// windows.h before any C++ header, which defines NOMINMAX its own way.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runtime_folder.h"

namespace fs = std::filesystem;

namespace {

class RuntimeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = fs::temp_directory_path() /
              ("kestrel-runtime-test-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const char* local = getenv("LOCALAPPDATA");
    savedLocal = local ? local : "";
    ResetRuntimeFolder();
  }
  void TearDown() override {
    _putenv_s("LOCALAPPDATA", savedLocal.c_str());
    ResetRuntimeFolder();
    fs::remove_all(scratch);
  }

  std::string UserFolderName() const {
    char name[256];
    DWORD length = sizeof name;
    EXPECT_TRUE(GetUserNameA(name, &length));
    return "kestrel-" + std::string(name, length - 1);
  }

  fs::path scratch;
  std::string savedLocal;
};

TEST_F(RuntimeFolderTest, TheLocalApplicationDataHoldsTheFolderMadeWhenMissing) {
  ASSERT_EQ(_putenv_s("LOCALAPPDATA", scratch.string().c_str()), 0);
  const std::string folder = RuntimeFolder();
  EXPECT_EQ(fs::path(folder), scratch / "Kestrel");
  EXPECT_TRUE(fs::is_directory(folder));
  _putenv_s("LOCALAPPDATA", (scratch / "elsewhere").string().c_str());
  EXPECT_EQ(RuntimeFolder(), folder) << "chosen once for the whole process";
}

TEST_F(RuntimeFolderTest, WithoutLocalApplicationDataTheTemporaryFolderIsUsed) {
  for (const char* local : {"", "C:\\no\\such\\folder"}) {
    SCOPED_TRACE(local);
    ResetRuntimeFolder();
    ASSERT_EQ(_putenv_s("LOCALAPPDATA", local), 0);
    const fs::path folder = RuntimeFolder();
    // The temporary folder's name ends in a separator.
    EXPECT_EQ(folder.parent_path(), fs::temp_directory_path().parent_path());
    EXPECT_EQ(folder.filename().string().rfind(UserFolderName(), 0), 0u) << folder;
  }
}

TEST_F(RuntimeFolderTest, TheUsersTemporaryFolderIsKeptWhenItIsARealFolder) {
  const fs::path shared = scratch / UserFolderName();
  EXPECT_EQ(fs::path(TemporaryRuntimeFolder(scratch.string())), shared) << "made when missing";
  EXPECT_TRUE(fs::is_directory(shared));
  EXPECT_EQ(fs::path(TemporaryRuntimeFolder(scratch.string())), shared) << "found again";
}

TEST_F(RuntimeFolderTest, AFileInItsPlaceIsLeftAloneForAFreshFolder) {
  const fs::path shared = scratch / UserFolderName();
  std::ofstream(shared) << "planted";
  const fs::path fresh = TemporaryRuntimeFolder(scratch.string());
  EXPECT_NE(fresh, shared);
  EXPECT_EQ(fresh.parent_path(), scratch);
  EXPECT_TRUE(fs::is_directory(fresh));
  EXPECT_TRUE(fs::is_regular_file(shared)) << "what was there is left alone";
}

TEST_F(RuntimeFolderTest, ALinkInItsPlaceIsLeftAloneForAFreshFolder) {
  const fs::path shared = scratch / UserFolderName();
  fs::create_directory(scratch / "elsewhere");
  // Wine makes a link that leads nowhere and shows no link.
  const bool linked =
      CreateSymbolicLinkA(shared.string().c_str(), (scratch / "elsewhere").string().c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY);
  const DWORD attributes = GetFileAttributesA(shared.string().c_str());
  if (!linked || attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    GTEST_SKIP() << "this system makes no folder links";
  }
  const fs::path another = TemporaryRuntimeFolder(scratch.string());
  EXPECT_NE(another, shared);
  EXPECT_TRUE(fs::is_directory(another) && !fs::is_symlink(another));
}

TEST_F(RuntimeFolderTest, NoFolderWhereNothingCanBeMade) {
  EXPECT_EQ(TemporaryRuntimeFolder((scratch / "missing" / "deeper").string()), "");
}

}  // namespace
