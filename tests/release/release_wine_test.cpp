// The released installer under Wine: an older installer of the build first, then the release's,
// both silent (msiexec /qn); the release replaces the older version, puts both programs under
// Program Files with a Start-menu shortcut and an uninstall entry, its installed CLI updates
// kestrel-device, and its uninstall leaves no file of its own behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/processes.h"
#include "tests/release/release_run.h"
#include "tests/wine/test_device.h"
#include "tests/wine/wine_session.h"

namespace {

namespace fs = std::filesystem;

const char* const Identity = "KST CB 02.07.01.05";
const char* const UninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A Linux path as Wine's drive Z: names it; msiexec would read a leading slash as an option.
std::string WinePath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

std::set<std::string> FilesUnder(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files.insert(fs::relative(entry.path(), folder).string());
  }
  return files;
}

// The release's installer again, as the version before it: only the fourth number differs, which
// Windows Installer does not compare.
std::string OlderInstaller(const std::string& dir, const std::string& zip) {
  // wixl finds files only by paths relative to the installer's source: it goes beside the original.
  const std::string programs = dir + "/older-programs";
  const std::string source = WINDOWS_PROGRAMS "/release/kestrel-updater-older-" +
                             fs::path(dir).filename().string() + ".wxs";
  EXPECT_EQ(RunCommand({"/usr/bin/unzip", "-q", zip, "-d", programs}, {}, dir, "unzip").status, 0);
  std::string wxs = ReadFile(WINDOWS_PROGRAMS "/release/kestrel-updater.wxs");
  const std::string version = "Version=\"2.7.1.5\"";
  const size_t at = wxs.find(version);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) wxs.replace(at, version.size(), "Version=\"2.7.1.4\"");
  std::ofstream(source) << wxs;
  const std::string msi = dir + "/older.msi";
  const CommandRun made =
      RunCommand({WIXL, "-a", "x64", "-D",
                  "Programs=" + fs::relative(programs, WINDOWS_PROGRAMS "/release").string(), "-o",
                  msi, source},
                 {}, dir, "wixl");
  fs::remove(source);
  EXPECT_EQ(made.status, 0) << made.output;
  return msi;
}

// The folder goes only after the test's Wine session has ended its wineserver, which it finds by
// the prefix in that folder.
class ReleaseUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-release-wine-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string dir;
};

TEST_F(ReleaseUnderWine, ReplacesTheOlderVersionRunsInstalledAndUninstallsLeavingNothing) {
  const CommandRun release = MakeRelease(dir, {"updater"});
  ASSERT_EQ(release.status, 0) << release.output;
  const std::string msi = ReleaseFile(dir, "updater", "2.7.1.5", "msi");
  const std::string older = OlderInstaller(dir, ReleaseFile(dir, "updater", "2.7.1.5", "zip"));

  WineSession wine(dir + "/wine");
  ASSERT_EQ(wine.error(), "");
  TestDevice device(dir + "/device",
                    {"--chip", "254", "--version", "9", "--print", "16", "--prep", "0x11"});
  ASSERT_EQ(device.error(), "");
  ASSERT_TRUE(wine.MapPorts({{1, device.path()}}));
  const std::string drive = wine.prefix() + "/drive_c";
  const std::set<std::string> before = FilesUnder(drive);

  const ProgramRun olderInstall = wine.Tool({"msiexec", "/i", WinePath(older), "/qn"});
  ASSERT_EQ(olderInstall.status, 0) << olderInstall.output;
  const ProgramRun install = wine.Tool({"msiexec", "/i", WinePath(msi), "/qn"});
  ASSERT_EQ(install.status, 0) << install.output;

  const std::string folder = drive + "/Program Files/Kestrel/kestrel-updater/";
  EXPECT_TRUE(fs::exists(folder + "kestrel-updater.exe"));
  EXPECT_TRUE(fs::exists(folder + "kestrel-updater-cli.exe"));
  std::vector<std::string> shortcuts;
  for (const std::string& file : FilesUnder(drive)) {
    if (file.ends_with(std::string("/Start Menu/Programs/") + Identity + ".lnk")) {
      shortcuts.push_back(file);
    }
  }
  EXPECT_EQ(shortcuts.size(), 1u);
  const std::string product = MsiProperty(msi, "ProductCode");
  const ProgramRun entry = wine.Tool({"reg", "query", UninstallKey + product});
  EXPECT_EQ(entry.status, 0) << entry.output;
  EXPECT_NE(entry.output.find(Identity), std::string::npos) << entry.output;
  EXPECT_NE(entry.output.find("2.7.1.5"), std::string::npos) << entry.output;
  const ProgramRun olderEntry =
      wine.Tool({"reg", "query", UninstallKey + MsiProperty(older, "ProductCode")});
  EXPECT_NE(olderEntry.status, 0) << "the older version is still installed";

  const ProgramRun cli =
      wine.Run("C:\\Program Files\\Kestrel\\kestrel-updater\\kestrel-updater-cli.exe",
               {"--port", "COM1"}, dir + "/cli.out");
  EXPECT_EQ(cli.status, 0) << cli.output;
  EXPECT_NE(cli.output.find(" Program Ok "), std::string::npos) << cli.output;

  const ProgramRun uninstall = wine.Tool({"msiexec", "/x", WinePath(msi), "/qn"});
  ASSERT_EQ(uninstall.status, 0) << uninstall.output;
  EXPECT_NE(wine.Tool({"reg", "query", UninstallKey + product}).status, 0);
  // Windows Installer's own cache folder stays, as on Windows; it holds nothing of ours.
  std::vector<std::string> left;
  for (const std::string& file : FilesUnder(drive)) {
    if (!before.count(file) && file != "windows/Installer") left.push_back(file);
  }
  EXPECT_EQ(left, std::vector<std::string>{});
  device.Stop();
}

}  // namespace
