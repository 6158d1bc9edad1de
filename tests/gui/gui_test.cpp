// The common start and end of every GUI test.
#include "tests/gui/gui_test.h"

#include <stdlib.h>

#include <filesystem>

#include "app/startup.h"
#include "app/startup_lock.h"
#include "engine/programming_run.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/search.h"
#include "forms/application.h"
#include "forms/headless/headless.h"
#include "images/chip_layout.h"
#include "images/region_table.h"
#include "notifier/notifier.h"
#include "serial/discovery.h"
#include "tests/support/program_state.h"
#include "ui/status.h"

// Each test gets a new temporary folder, and the settings root, the config home and the port
// lookup are pointed into it before program state is reset, so no test reads what another wrote.
void GuiTest::SetUp() {
  folder = (std::filesystem::temp_directory_path() / "kestrel-gui-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX inside folder's own buffer, so folder names the created
  // directory afterwards; if creation fails, the fatal assertion ends SetUp here.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::filesystem::create_directories(folder + "/ports");
  // The final 1 overwrites a value left by an earlier test in the same process.
  setenv("KESTREL_SETTINGS_ROOT", (folder + "/settings").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("KESTREL_PORTS", (folder + "/ports").c_str(), 1);
  ResetProgramState();
  // The fixture owns the backend and SetFormsBackend gets only its raw pointer, so TearDown must
  // uninstall it before destroying it.
  backend = std::make_unique<QtFormsBackend>();
  SetFormsBackend(backend.get());
}

void GuiTest::TearDown() {
  // The windows go first: nothing processes events between this and the backend's end.
  ResetProgramState();
  // Cleared before reset so no pointer to a destroyed backend stays installed.
  SetFormsBackend(nullptr);
  backend.reset();
  std::filesystem::remove_all(folder);
}

void GuiTest::StartVariant(WindowVariant variant) {
  CreateWindows(variant);
  ASSERT_NE(Application.mainForm, nullptr);
  Application.mainForm->Show();
}

// With no widget, a non-fatal failure is recorded and one shared static QWidget is returned, so
// the calling check can still run.
QWidget& GuiTest::Widget(const TControl& control) {
  QWidget* widget = backend->WidgetOf(control);
  if (!widget) {
    ADD_FAILURE() << control.name << " has no widget";
    static QWidget none;
    return none;
  }
  return *widget;
}

// The control's widget is grabbed into a new pixmap on each call.
QColor GuiTest::PixelAt(const TControl& control, int x, int y) {
  return Widget(control).grab().toImage().pixelColor(x, y);
}
