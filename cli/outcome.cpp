// The success texts of the three windows.
#include "cli/outcome.h"

#include "engine/programming_run.h"
#include "images/region_table.h"
#include "ui/loader_window.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/windows.h"

bool RunSucceeded() {
  if (Form6) return Form6->Label1.caption == "Successfully updated";
  if (Form5) {
    const bool written = Form5->StatusBar1.PanelText(MessagePanel) == "Program OK";
    return written && (!MultiDeviceMode || PendingImageCount == 0);
  }
  if (Form1) return Form1->Label2.visible && Form1->Label2.caption == " Program Ok ";
  return false;
}
