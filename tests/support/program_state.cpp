// One reset for all test folders, so that no module's state is forgotten in one of them.
#include "tests/support/program_state.h"

#include "app/startup.h"
#include "app/startup_lock.h"
#include "engine/link.h"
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
#include "serial/discovery.h"
#include "serial/port_open.h"
#include "serial/port_table.h"
#include "ui/status.h"

void ResetProgramState() {
  DestroyWindows();
  ReleaseInstanceLock();
  ResetHeadless();
  ResetStatusState();
  ResetNotifier();
  ResetPortTable();
  ResetPortOpening();
  ResetDiscovery();
  ResetRuntimeFolder();
  ResetReplyState();
  ResetRunEvents();
  SetLink(nullptr);
  ResetRegionState();
  ResetChipLayout();
  ConfiguredPort = 0;
  WakeSelector = 0;
  MultiDeviceMode = 0;
  Application.title.clear();
}
