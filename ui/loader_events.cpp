// The Loader window's view of a run: its two buttons, the FW and BS value lines and the message
// line, which also says what became of a search that found nothing.
#include "present/run_texts.h"
#include "ui/loader_window.h"
#include "ui/status.h"
#include "ui/window_events.h"

LoaderEvents::LoaderEvents(TForm6& form)
    : WindowEvents(form.ProgressBar1, form.StatusBar1, DevicePanel), form(form) {}

// The keyboard follows to Abort, or no control would have it while Update FW is disabled.
void LoaderEvents::Busy() {
  form.Button1.SetEnabled(false);
  form.Button2.SetEnabled(true);
  form.Button2.SetFocus();
}

void LoaderEvents::Idle() {
  form.Button1.SetEnabled(!form.run.InProgress());
  form.Button2.SetEnabled(false);
  form.Button1.SetFocus();
}

void LoaderEvents::SearchTry(int attempt, int tries) {
  ShowProgress(RunText::SearchDevice, clBlack);
  bar.SetPosition(tries - attempt);
}

void LoaderEvents::Identified(const Identification& device) {
  if (!device.versionSeen) return;
  form.Label6.SetCaption(LoaderHardwareText(device));
  form.Label7.SetCaption(LoaderBootloaderText(device));
}

// A write that failed leaves the bar red, as a stop does, until the next search sets its state.
void LoaderEvents::Finished(const RunResult& result) {
  WindowEvents::Finished(result);
  if (result.code < RunCode::Written && result.code != RunCode::DeviceNotFound) {
    bar.SetState(pbsError);
  }
  if (result.code == RunCode::PortNotUsable) {
    ShowProgress(RunText::LoaderPortNotValid, clRed);
  } else if (result.code == RunCode::DeviceNotFound) {
    ShowProgress(RunText::LoaderNotFound, clBlack);
  }
}

void LoaderEvents::ShowWritten() {
  ShowProgress(RunText::LoaderWritten, clGreen);
  Idle();
}

void LoaderEvents::ShowImageProblem(const std::string& text) {
  ShowStatus(text.c_str(), clRed, 0);
}
