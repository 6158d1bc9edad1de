// The button states of a running update and the identification line of the device, in the active
// window (Loader, then Upgrade, then Updater).
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/reply.h"
#include "engine/search.h"
#include "images/names.h"
#include "images/region_table.h"
#include "ui/loader_window.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/windows.h"

namespace {

void ShowPlainLabel(TLabel& label, const std::string& text) {
  label.SetCaption(text);
  label.SetColor(clBtnFace);
  label.SetFontColor(clBlack);
  label.Show();
  label.Repaint();
}

void ShowLoaderIdentification(TForm6& form) {
  if (!DeviceInfo.versionSeen) return;
  char text[64];
  std::snprintf(text, sizeof text, "%s - 0x%02x", PrintName(CurrentImage.printIndex),
                DeviceInfo.preparationCode);
  form.Label6.SetCaption(text);
  std::snprintf(text, sizeof text, "0x%02x", DeviceInfo.bootloaderVersion);
  form.Label7.SetCaption(text);
}

// A bootloader without V reported no board, so the line names the image's.
void ShowUpdaterIdentification(TForm1& form) {
  const DeviceInfoRecord& d = DeviceInfo;
  uint8_t print = d.versionSeen ? d.printIndex : CurrentImage.printIndex;
  uint8_t preparation = d.versionSeen ? d.preparationCode : CurrentImage.preparationCode;
  char text[96];
  std::snprintf(text, sizeof text, "BIOS:%02x - %s - Preparation%02x", d.bootloaderVersion,
                PrintName(print), preparation);
  ShowPlainLabel(form.Label3, text);
  if (!SendsReleaseRecord(d.bootloaderVersion)) {
    form.Label4.Hide();
    return;
  }
  // Erased flash in the device's text field reads 0xFF: show it as empty.
  if (DeviceInfo.releaseText[0] == 0xFF) DeviceInfo.releaseText[0] = 0;
  const char* release = reinterpret_cast<const char*>(DeviceInfo.releaseText);
  ShowPlainLabel(form.Label4,
                 std::string(release, strnlen(release, sizeof DeviceInfo.releaseText)));
}

}  // namespace

void ShowUpdateBusy() {
  if (Form6 != nullptr) {
    Form6->Button1.SetEnabled(false);
    Form6->Button2.SetEnabled(true);
  } else if (Form5 != nullptr) {
    Form5->StatusBar1.SetPanelText(DevicePanel, " ");
    Form5->Button2.Show();
    Form5->Button1.Hide();
  } else if (Form1 != nullptr) {
    Form1->Button2.Show();
    Form1->Button1.Hide();
  }
}

void ShowUpdateIdle() {
  if (Form6 != nullptr) {
    Form6->Button1.SetEnabled(true);
    Form6->Button2.SetEnabled(false);
    Form6->Button1.SetFocus();
  } else if (Form5 != nullptr) {
    Form5->Button2.Hide();
    Form5->Button1.Show();
    Form5->Button1.SetFocus();
  } else if (Form1 != nullptr) {
    Form1->Button2.Hide();
    Form1->Button1.Show();
    Form1->Button1.SetFocus();
  }
}

void ShowIdentification() {
  if (Form6 != nullptr) {
    ShowLoaderIdentification(*Form6);
  } else if (Form5 == nullptr && Form1 != nullptr) {
    ShowUpdaterIdentification(*Form1);
  }
}
