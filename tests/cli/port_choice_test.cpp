// --port: COM names, device paths with their private port folder, and what is refused.
#include "cli/port_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "cli/port_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(PortChoice, ComNamesGiveTheirIndex) {
  const std::pair<const char*, int> cases[] = {{"COM1", 0},  {"com10", 9},   {"COM257", 256},
                                               {"COM0", -1}, {"COM258", -1}, {"COMX", -1}};
  for (const auto& [name, index] : cases) {
    const PortChoice choice = ChoosePort(name);
    EXPECT_EQ(choice.index, index) << name;
    EXPECT_EQ(choice.error.empty(), index >= 0) << name;
  }
}

TEST(PortChoice, ADevicePathGetsAPrivateFolderWithACom1Link) {
  const fs::path device = fs::temp_directory_path() / "kestrel-port-choice-device";
  std::ofstream(device).put('x');
  const PortChoice choice = ChoosePort(device.string());
  ASSERT_EQ(choice.error, "");
  EXPECT_EQ(choice.index, 0);
  const fs::path folder = getenv("KESTREL_PORTS");
  EXPECT_EQ(fs::read_symlink(folder / "com1"), device);
  RemovePrivatePortFolder();
  EXPECT_FALSE(fs::exists(folder));
  fs::remove(device);
}

TEST(PortChoice, AMissingDeviceIsRefused) {
  const PortChoice choice = ChoosePort("no-such-device-here");
  EXPECT_EQ(choice.index, -1);
  EXPECT_EQ(choice.error, "no such device: no-such-device-here");
}

}  // namespace
