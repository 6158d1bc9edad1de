// One reset for all test folders, so that no module's state is forgotten in one of them.
#include "tests/support/program_state.h"

#include "app/startup.h"
#include "app/startup_lock.h"
#include "forms/application.h"
#include "forms/headless/headless.h"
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
  Application.title.clear();
}
