// The Updater window's view of a run: buttons, identification and outcome labels, and every step
// of the write on its status bar.
#include <string>

#include "engine/search.h"
#include "present/run_texts.h"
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
  statusBar.SetPanelText(MessagePanel, TryText(attempt));
}

void UpdaterEvents::Identified(const Identification& device) {
  ShowPlainLabel(form.Label3, IdentificationText(device));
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
  statusBar.SetPanelText(InfoPanel, LoadedText(words, end));
}

void UpdaterEvents::ProgramFrame(int32_t address) {
  statusBar.SetPanelText(MessagePanel, ProgramFrameText(address));
}

void UpdaterEvents::FixBlock() {
  statusBar.SetPanelText(MessagePanel, RunText::FixProgram);
}

void UpdaterEvents::EepromByte(int32_t index) {
  statusBar.SetPanelText(MessagePanel, EepromText(index));
}

void UpdaterEvents::ShowWritten() {
  ShowStatus(RunText::UpdaterWritten, clGreen, 1);
  Idle();
}

void UpdaterEvents::ShowImageProblem(const std::string& text) {
  ShowStatus(text.c_str(), clRed, 0);
  statusBar.SetPanelText(devicePanel, RunText::ImageWarning);
  Identified(form.session.CurrentIdentification());
}
