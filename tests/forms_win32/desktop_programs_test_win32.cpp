// What the example builds' Windows desktop programs carry besides their code: programs of the
// windows subsystem (no console), with the icon, the manifest that asks for the common controls
// with states and declares them aware of the screen's resolution, the logos the windows name, and
// a version resource taken from the build's identity.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Build {
  const char* name;
  const char* identity;
  const char* version;
};

void PrintTo(const Build& build, std::ostream* out) {
  *out << build.name;
}

constexpr Build Builds[] = {
    {"updater", "KST CB 02.07.01.05", "2.7.1.5"},
    {"upgrade", "DRV MX 03.01.00.12", "3.1.0.12"},
    {"loader", "VLR TQ 01.04.02.07", "1.4.2.7"},
};

std::string ProgramPath(const Build& build) {
  return std::string(KESTREL_PROGRAM_FOLDER) + "/kestrel-" + build.name + ".exe";
}

// The subsystem field of the program's PE optional header.
int Subsystem(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  file.read(reinterpret_cast<char*>(&dos), sizeof dos);
  IMAGE_NT_HEADERS64 nt{};
  file.seekg(dos.e_lfanew);
  file.read(reinterpret_cast<char*>(&nt), sizeof nt);
  return file ? nt.OptionalHeader.Subsystem : -1;
}

std::string VersionText(const std::vector<char>& info, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
    return "";
  return std::string(value, length > 0 ? length - 1 : 0);
}

std::string Resource(HMODULE program, const char* name, const char* type) {
  HRSRC found = FindResourceA(program, name, type);
  if (!found) return "";
  HGLOBAL loaded = LoadResource(program, found);
  return std::string(static_cast<const char*>(LockResource(loaded)),
                     SizeofResource(program, found));
}

class DesktopProgram : public testing::TestWithParam<Build> {};

TEST_P(DesktopProgram, IsAWindowsProgramWithoutAConsole) {
  EXPECT_EQ(Subsystem(ProgramPath(GetParam())), IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST_P(DesktopProgram, NamesTheBuildsIdentityAndItsVersionInItsVersionResource) {
  const std::string path = ProgramPath(GetParam());
  DWORD unused = 0;
  std::vector<char> info(GetFileVersionInfoSizeA(path.c_str(), &unused));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  EXPECT_EQ(VersionText(info, "ProductName"), GetParam().identity);
  EXPECT_EQ(VersionText(info, "FileVersion"), GetParam().version);
  EXPECT_EQ(VersionText(info, "OriginalFilename"),
            std::string("kestrel-") + GetParam().name + ".exe");
}

TEST_P(DesktopProgram, CarriesItsIconLogosAndManifest) {
  HMODULE program = LoadLibraryExA(ProgramPath(GetParam()).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr);
  EXPECT_NE(FindResourceA(program, "MAINICON", MAKEINTRESOURCEA(14)), nullptr) << "icon group";
  for (const char* logo : {"PRIMARY_LOGO", "LOADER_LOGO", "ALTERNATIVE_LOGO"})
    EXPECT_NE(FindResourceA(program, logo, MAKEINTRESOURCEA(2)), nullptr) << logo;
  const std::string manifest = Resource(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
  FreeLibrary(program);
}

INSTANTIATE_TEST_SUITE_P(ExampleBuilds, DesktopProgram, testing::ValuesIn(Builds),
                         [](const testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
