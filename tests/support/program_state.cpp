// One reset for all test folders, so that no module's state is forgotten in one of them.
#include "tests/support/program_state.h"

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
#include "platform/runtime_folder.h"
#include "ui/program_port.h"
#include "ui/status.h"

void ResetProgramState() {
  DestroyWindows();
  ReleaseInstanceLock();
  ResetHeadless();
  ResetStatusState();
  ResetNotifier();
  NewProgramPort();
  ResetRuntimeFolder();
  ResetReplyState();
  ResetRunEvents();
  ResetRegionState();
  ResetChipLayout();
  WakeSelector = 0;
  MultiDeviceMode = 0;
  Application.title.clear();
}
