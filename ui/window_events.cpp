// What the three main windows show alike of a run.
#include "ui/window_events.h"

#include "forms/application.h"
#include "forms/controls.h"
#include "present/run_texts.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/window_instances.h"
#include "ui/window_ports.h"

namespace {

int PanelIndex(StatusPanel panel, int devicePanel) {
  switch (panel) {
    case StatusPanel::Device:
      return devicePanel;
    case StatusPanel::Info:
      return InfoPanel;
    default:
      return MessagePanel;
  }
}

}  // namespace

void WindowEvents::ProcessMessages() {
  Application.ProcessMessages();
}

// Every variant's search hides the Updater window's outcome label.
void WindowEvents::SearchStarted() {
  if (Form1 != nullptr) Form1->Label2.Hide();
}

void WindowEvents::PortOpened() {
  ShowPortPanel(statusBar);
}

void WindowEvents::BarPosition(int position) {
  bar.SetPosition(position);
}

void WindowEvents::BarMax(int max) {
  bar.SetMax(max);
}

void WindowEvents::BarSmooth(bool smooth) {
  bar.SetSmooth(smooth);
}

void WindowEvents::BarState(ProgressState state) {
  bar.SetState(state == ProgressState::Paused ? pbsPaused : pbsNormal);
}

void WindowEvents::PanelText(StatusPanel panel, const std::string& text) {
  statusBar.SetPanelText(PanelIndex(panel, devicePanel), text);
}

void WindowEvents::Resend(int attempt) {
  if (Form1 == nullptr) return;
  Form1->StatusBar1.SetPanelText(MessagePanel, ResendText(attempt));
  Form1->StatusBar1.Repaint();
}

void WindowEvents::Programming() {
  ShowProgress(RunText::Programming, clBtnFace);
}

void WindowEvents::Finished(const RunResult& result) {
  switch (result.code) {
    case RunCode::Running:
      break;
    case RunCode::Written:
      ShowWritten();
      break;
    case RunCode::PortNotUsable:
      Idle();
      break;
    case RunCode::DeviceNotFound:
      statusBar.SetPanelText(MessagePanel, RunText::DeviceNotFound);
      Idle();
      break;
    case RunCode::NoImage:
    case RunCode::ImageTooBig:
      ShowImageProblem(result.text);
      break;
    case RunCode::UnknownDevice:
      ShowStatus(result.text.c_str(), clRed, 0);
      statusBar.SetPanelText(devicePanel, RunText::UnknownDevice);
      break;
    case RunCode::ImageNotSuitable:
      ShowStatus(result.text.c_str(), clRed, 0);
      statusBar.SetPanelText(devicePanel, RunText::NotSuitableWarning);
      statusBar.SetPanelText(InfoPanel, RunText::NotSuitableInfo);
      break;
    default:
      ShowStatus(result.text.c_str(), clRed, 0);
      break;
  }
}
