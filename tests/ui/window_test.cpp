// The common start state of the window tests.
#include "tests/ui/window_test.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "engine/programming_run.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/search.h"
#include "forms/application.h"
#include "forms/headless/headless.h"
#include "images/chip_layout.h"
#include "images/region_table.h"
#include "serial/port_open.h"
#include "serial/port_table.h"
#include "tests/ui/test_config.h"
#include "ui/status.h"

namespace {

void ResetProgramState() {
  ResetHeadless();
  ResetStatusState();
  ResetPortTable();
  ResetPortOpening();
  ResetReplyState();
  ResetRunEvents();
  ResetRegionState();
  ResetChipLayout();
  ConfiguredPort = 0;
  WakeSelector = 0;
  MultiDeviceMode = 0;
  Application.title.clear();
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
  ResetProgramState();
}

void WindowTest::TearDown() {
  ResetProgramState();
  std::filesystem::remove_all(portFolder);
}
