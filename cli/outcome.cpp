// The CLI's success: the engine's outcome, not what a window happens to show.
#include "cli/outcome.h"

#include "engine/programming_run.h"
#include "images/region_table.h"

bool RunSucceeded(const RunResult& last, bool multiDevice, int pendingImages) {
  return last.code == RunCode::Written && (!multiDevice || pendingImages == 0);
}

bool RunSucceeded() {
  return RunSucceeded(LastRunResult(), MultiDeviceMode != 0, PendingImageCount);
}
