// Image reports in the active window; the Upgrade window shows neither size message.
#include "engine/image_reports.h"

#include "engine/search.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/windows.h"

namespace {

void ReportImageProblem(const char* text) {
  if (Form6 != nullptr) {
    ShowStatus(text, clRed, 0);
  } else if (Form5 == nullptr && Form1 != nullptr) {
    ShowStatus(text, clRed, 0);
    Form1->StatusBar1.SetPanelText(DevicePanel, "Warning");
    ShowIdentification();
  }
}

}  // namespace

void ReportNoImage() {
  ReportImageProblem(" No Hex inside !! ");
}

void ReportImageTooBig() {
  ReportImageProblem(" Hex too Big !! ");
}

// Silver tells the operator that the image travels unscrambled.
void ShowImageMark(uint8_t plain) {
  TColor color = plain ? clSilver : clBtnFace;
  if (Form6 != nullptr) return;
  if (Form5 != nullptr) {
    Form5->Panel1.SetColor(color);
  } else if (Form1 != nullptr) {
    Form1->Label1.SetColor(color);
  }
}
