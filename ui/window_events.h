// Each main window's way of showing a run: the engine's events turned into the window's labels,
// buttons, progress bars and status-bar panels. The window that starts an update installs its own.
#pragma once

#include <string>

#include "engine/run_events.h"

class TForm1;
class TForm5;
class TForm6;
class TProgressBar;
class TStatusBar;

// What the three windows show alike: the run's bar, their own status bar, message processing and
// the resend count, which always goes to the Updater window that every variant creates.
class WindowEvents : public RunEvents {
 public:
  WindowEvents(TProgressBar& bar, TStatusBar& statusBar, int devicePanel)
      : bar(bar), statusBar(statusBar), devicePanel(devicePanel) {}

  void ProcessMessages() override;
  void SearchStarted() override;
  void PortOpened() override;
  void BarPosition(int position) override;
  void BarMax(int max) override;
  void BarSmooth(bool smooth) override;
  void BarState(ProgressState state) override;
  void PanelText(StatusPanel panel, const std::string& text) override;
  void Resend(int attempt) override;
  void Programming() override;
  void Finished(const RunResult& result) override;

 protected:
  virtual void ShowWritten() = 0;
  // " No Hex inside !! " and " Hex too Big !! ".
  virtual void ShowImageProblem(const std::string& text) = 0;

  TProgressBar& bar;
  TStatusBar& statusBar;
  const int devicePanel;  // the status-bar panel that names the device
};

class UpdaterEvents : public WindowEvents {
 public:
  explicit UpdaterEvents(TForm1& form);

  void Busy() override;
  void Idle() override;
  void SearchTry(int attempt, int tries) override;
  void Identified(const Identification& device) override;
  void ImageMark(bool plain) override;
  void ImageLoaded(int32_t words, int32_t end) override;
  void ProgramFrame(int32_t address) override;
  void FixBlock() override;
  void EepromByte(int32_t index) override;

 private:
  void ShowWritten() override;
  void ShowImageProblem(const std::string& text) override;

  TForm1& form;
};

// The Upgrade window's texts all go to its own status bar; it shows no identification.
class UpgradeEvents : public WindowEvents {
 public:
  explicit UpgradeEvents(TForm5& form);

  void Busy() override;
  void Idle() override;
  void SearchTry(int attempt, int tries) override;
  void ImageMark(bool plain) override;
  void FixBlock() override;
  void EepromByte(int32_t index) override;
  void ImagesLeft(int remaining) override;
  void Finished(const RunResult& result) override;

 private:
  void ShowWritten() override;
  void ShowImageProblem(const std::string& text) override;

  TForm5& form;
};

// The Loader window speaks through its message line; its status bar stays hidden.
class LoaderEvents : public WindowEvents {
 public:
  explicit LoaderEvents(TForm6& form);

  void Busy() override;
  void Idle() override;
  void SearchTry(int attempt, int tries) override;
  void Identified(const Identification& device) override;
  void Finished(const RunResult& result) override;

 private:
  void ShowWritten() override;
  void ShowImageProblem(const std::string& text) override;

  TForm6& form;
};
