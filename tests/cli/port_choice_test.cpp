// --port: COM names, device paths opened as COM1, and what is refused.
#include "cli/port_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(PortChoice, ComNamesGiveTheirIndex) {
  const std::pair<const char*, int> cases[] = {{"COM1", 0},  {"com10", 9},   {"COM257", 256},
                                               {"COM0", -1}, {"COM258", -1}, {"COMX", -1}};
  for (const auto& [name, index] : cases) {
    const PortChoice choice = ChoosePort(name);
    EXPECT_EQ(choice.index, index) << name;
    EXPECT_EQ(choice.error.empty(), index >= 0) << name;
    EXPECT_EQ(choice.device, "") << name;
  }
}

TEST(PortChoice, ADevicePathIsOpenedAsCom1ByItsAbsolutePath) {
  const fs::path folder = fs::temp_directory_path() / "kestrel-port-choice";
  fs::create_directories(folder / "com");
  std::ofstream(folder / "com" / "device").put('x');
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  const PortChoice choice = ChoosePort("com/device");
  fs::current_path(before);
  ASSERT_EQ(choice.error, "");
  EXPECT_EQ(choice.index, 0);
  EXPECT_EQ(choice.device, (folder / "com" / "device").string());
  fs::remove_all(folder);
}

TEST(PortChoice, AMissingDeviceIsRefused) {
  const PortChoice choice = ChoosePort("no-such-device-here");
  EXPECT_EQ(choice.index, -1);
  EXPECT_EQ(choice.error, "no such device: no-such-device-here");
}

}  // namespace
