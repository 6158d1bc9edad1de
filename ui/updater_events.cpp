// The Updater window's view of a run: buttons, identification and outcome labels, and every step
// of the write on its status bar.
#include <cstdio>
#include <string>

#include "engine/search.h"
#include "images/names.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/window_events.h"

namespace {

void ShowPlainLabel(TLabel& label, const std::string& text) {
  label.SetCaption(text);
  label.SetColor(clBtnFace);
  label.SetFontColor(clBlack);
  label.Show();
  label.Repaint();
}

}  // namespace

UpdaterEvents::UpdaterEvents(TForm1& form)
    : WindowEvents(form.ProgressBar1, form.StatusBar1, DevicePanel), form(form) {}

void UpdaterEvents::Busy() {
  form.Button2.Show();
  form.Button1.Hide();
  form.Button2.SetFocus();
}

void UpdaterEvents::Idle() {
  form.Button2.Hide();
  form.Button1.Show();
  form.Button1.SetFocus();
}

void UpdaterEvents::SearchTry(int attempt, int) {
  char text[16];
  std::snprintf(text, sizeof text, "Try %d", attempt);
  statusBar.SetPanelText(MessagePanel, text);
}

// A bootloader without V reported no board, so the line names the image's.
void UpdaterEvents::Identified(const Identification& device) {
  uint8_t print = device.versionSeen ? device.printIndex : device.imagePrint;
  uint8_t preparation = device.versionSeen ? device.preparationCode : device.imagePreparation;
  char text[96];
  std::snprintf(text, sizeof text, "BIOS:%02x - %s - Preparation%02x", device.bootloaderVersion,
                PrintName(print), preparation);
  ShowPlainLabel(form.Label3, text);
  if (!device.sendsRelease) {
    form.Label4.Hide();
    return;
  }
  ShowPlainLabel(form.Label4, device.releaseText);
}

// Silver tells the operator that the image travels unscrambled.
void UpdaterEvents::ImageMark(bool plain) {
  form.Label1.SetColor(plain ? clSilver : clBtnFace);
}

void UpdaterEvents::ImageLoaded(int32_t words, int32_t end) {
  char text[64];
  std::snprintf(text, sizeof text, "Loaded %d bytes (%04X to %04X)", words, 0, end);
  statusBar.SetPanelText(InfoPanel, text);
}

void UpdaterEvents::ProgramFrame(int32_t address) {
  char text[48];
  std::snprintf(text, sizeof text, "Program %05d (%05x)", address, address);
  statusBar.SetPanelText(MessagePanel, text);
}

void UpdaterEvents::FixBlock() {
  statusBar.SetPanelText(MessagePanel, "Fix Program");
}

void UpdaterEvents::EepromByte(int32_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "Program EEP %d", index);
  statusBar.SetPanelText(MessagePanel, text);
}

void UpdaterEvents::ShowWritten() {
  ShowStatus(" Program Ok ", clGreen, 1);
  Idle();
}

void UpdaterEvents::ShowImageProblem(const std::string& text) {
  ShowStatus(text.c_str(), clRed, 0);
  statusBar.SetPanelText(devicePanel, "Warning");
  Identified(form.session.CurrentIdentification());
}
