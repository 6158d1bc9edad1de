// A window backend for engine tests: counts message processing, can raise a stop request at a
// chosen one or run a test's action at each, and keeps the texts of the Updater window's message
// panel.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/reply.h"
#include "forms/application.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/window_instances.h"

class RecordingBackend : public FormsBackend {
 public:
  int pumps = 0;
  int stopAt = -1;
  std::vector<std::string> messages;
  std::function<void()> onPump;
  std::function<void()> onStop;  // asks the run in progress to stop

  void Changed(TControl& control, Property what) override {
    if (what == Property::PanelText && Form1 != nullptr && &control == &Form1->StatusBar1) {
      std::string text = Form1->StatusBar1.PanelText(MessagePanel);
      if (messages.empty() || messages.back() != text) messages.push_back(text);
    }
  }
  void ProcessMessages() override {
    if (++pumps == stopAt && onStop) onStop();
    if (onPump) onPump();
  }
  int ShowMessageBox(const std::string&, const std::string&, unsigned) override {
    return MessageAnswerOk;
  }
  void ShowException(const std::string&) override {}
  void RunMessageLoop(TForm&) override {}
  void MainFormClosed() override {}
};
