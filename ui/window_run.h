// A main window's update in progress: its start button does nothing and shows disabled until the
// run's last wait has ended, and closing the window or ending the session mid-run asks first.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "forms/controls.h"

// Asked when the window is closed while an update runs.
extern const char* const CloseQuestion;

class WindowRun {
 public:
  // stop is the window's stop button's handler.
  WindowRun(TForm& form, TButton& start, TMenuItem& portMenu, TNotifyEvent stop);

  bool InProgress() const { return inProgress; }
  // Runs the update with the port held, unless one runs already. A close agreed to meanwhile
  // closes the window once the update has ended.
  void Run(const std::function<void()>& update);
  // Whether the window may close now; mid-run the operator is asked whether to stop, and a yes
  // stops the update, which then closes the window at a frame boundary. The run goes on while
  // the question is open: a bootloader with a time-out would leave programming mode.
  bool CloseQuery();
  // The session must not end mid-run; empty when it may.
  std::string SessionEndBlock() const;

 private:
  void Answered();

  TForm& form;
  TButton& start;
  TMenuItem& portMenu;
  TNotifyEvent stop;
  bool inProgress = false;
  bool closeAfterRun = false;
  bool asking = false;  // the close question is open
  // The question's answer may come after the window has gone.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
