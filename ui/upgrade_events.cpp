// The Upgrade window's view of a run: START and STOP, the search and write steps in its own status
// bar, the image mark on its panel and the image counter of multi-device runs.
#include "present/run_texts.h"
#include "ui/status.h"
#include "ui/upgrade_window.h"
#include "ui/window_events.h"

UpgradeEvents::UpgradeEvents(TForm5& form)
    : WindowEvents(form.ProgressBar1, form.StatusBar1, UpgradeDevicePanel), form(form) {}

void UpgradeEvents::Busy() {
  statusBar.SetPanelText(devicePanel, " ");
  form.Button2.Show();
  form.Button1.Hide();
  form.Button2.SetFocus();
}

void UpgradeEvents::Idle() {
  form.Button2.Hide();
  form.Button1.Show();
  form.Button1.SetFocus();
}

void UpgradeEvents::SearchTry(int attempt, int tries) {
  bar.SetPosition(tries - attempt);
  statusBar.SetPanelText(MessagePanel, RunText::SearchDevice);
}

void UpgradeEvents::ImageMark(bool plain) {
  form.Panel1.SetColor(plain ? clSilver : clBtnFace);
}

void UpgradeEvents::FixBlock() {
  statusBar.SetPanelText(MessagePanel, RunText::FixProgram);
}

void UpgradeEvents::EepromByte(int32_t index) {
  statusBar.SetPanelText(MessagePanel, EepromText(index));
}

// A run that failed or was stopped leaves the counter where the line stood: a full bar would
// read as a finished line.
void UpgradeEvents::ImagesLeft(int remaining) {
  if (form.session.LastResult().code < RunCode::Written) return;
  form.ProgressBar2.SetPosition(form.ProgressBar2.max - remaining);
}

void UpgradeEvents::Finished(const RunResult& result) {
  WindowEvents::Finished(result);
  if (result.code < RunCode::Written)
    form.ProgressBar2.SetState(result.code == RunCode::UserAbort ? pbsPaused : pbsError);
}

void UpgradeEvents::ShowWritten() {
  statusBar.SetPanelText(MessagePanel, RunText::UpgradeWritten);
  Idle();
}

// The production line's window leaves both size messages out.
void UpgradeEvents::ShowImageProblem(const std::string&) {}
