// The start guard and the close question of the main windows.
#include "ui/window_run.h"

#include <utility>

#include "forms/application.h"
#include "ui/window_ports.h"

const char* const CloseQuestion =
    "An update is running. Stopping now leaves the device without a complete firmware. Stop the "
    "update and close?";

namespace {

constexpr const char* RunningReason =
    "An update is running. Stopping now leaves the device without a complete firmware.";

}  // namespace

WindowRun::WindowRun(TForm& form, TButton& start, TMenuItem& portMenu, TNotifyEvent stop)
    : form(form), start(start), portMenu(portMenu), stop(std::move(stop)) {
  form.onCloseQuery = [this] { return CloseQuery(); };
  form.onSessionEndQuery = [this] { return SessionEndBlock(); };
}

void WindowRun::Run(const std::function<void()>& update) {
  // Re-entered from a wait's message processing, a second run would write the device again
  // inside the first and take the first one's stop request.
  if (inProgress) return;
  inProgress = true;
  closeAfterRun = false;
  start.SetEnabled(false);
  auto ended = [this] {
    inProgress = false;
    start.SetEnabled(true);
    // The window's idle look gave the start button the focus while it could not take it yet.
    if (form.activeControl == &start) start.SetFocus();
  };
  try {
    RunWithPortHeld(portMenu, update);
  } catch (...) {
    ended();
    throw;
  }
  ended();
  if (closeAfterRun) form.Close();
}

bool WindowRun::CloseQuery() {
  if (!inProgress) return true;
  // Asked already, or stopping already: the window closes when the run ends.
  if (asking || closeAfterRun) return false;
  asking = true;
  const std::weak_ptr<bool> window = alive;
  Application.AskMessageBox(CloseQuestion, form.caption,
                            MessageBoxYesNo | MessageBoxIconWarning | MessageBoxSecondDefault,
                            &form, [this, window](int answer) {
                              if (window.expired()) return;
                              asking = false;
                              if (answer == MessageAnswerYes) Answered();
                            });
  return false;
}

// A yes stops the run at its next frame boundary and closes the window after it; a run that
// ended while the question was open leaves nothing to stop.
void WindowRun::Answered() {
  if (!inProgress) {
    form.Close();
    return;
  }
  closeAfterRun = true;
  if (stop) stop();
}

std::string WindowRun::SessionEndBlock() const {
  return inProgress ? RunningReason : "";
}
