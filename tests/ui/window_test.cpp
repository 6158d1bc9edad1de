// The common start state of the window tests.
#include "tests/ui/window_test.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/program_state.h"
#include "tests/ui/test_config.h"

namespace {

void ResetWindowTestState() {
  ResetProgramState();
  SetTestIdentity("KST CB 02.07.01.05");
}

}  // namespace

void WindowTest::SetUp() {
  std::string folder = (std::filesystem::temp_directory_path() / "kestrel-ui-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  portFolder = folder;
  setenv("KESTREL_PORTS", folder.c_str(), 1);
  setenv("KESTREL_SETTINGS_ROOT", (folder + "/settings").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ResetWindowTestState();
}

void WindowTest::TearDown() {
  ResetWindowTestState();
  std::filesystem::remove_all(portFolder);
}
