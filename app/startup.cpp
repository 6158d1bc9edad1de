// Start-up: the single-instance guard, the windows of the variant in their fixed order, the message
// loop and the display of an exception that escapes them.
#include "app/startup.h"

#include <exception>
#include <functional>
#include <vector>

#include "app/session_setup.h"
#include "app/startup_lock.h"
#include "forms/application.h"
#include "notifier/notifier.h"
#include "ui/loader_window.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/version_dialog.h"
#include "ui/window_instances.h"

namespace {

// How to destroy each window created, in creation order.
std::vector<std::function<void()>>& CreatedWindows() {
  static std::vector<std::function<void()>> created;
  return created;
}

template <class Window, class... Arguments>
void CreateForm(Window*& reference, const Arguments&... arguments) {
  // Each window sets its reference first thing in its constructor; one that fails part-way must
  // not leave the reference pointing at it.
  try {
    reference = new Window(arguments...);
  } catch (...) {
    reference = nullptr;
    throw;
  }
  CreatedWindows().push_back([&reference] {
    delete reference;
    reference = nullptr;
  });
}

}  // namespace

void CreateWindows(WindowVariant variant) {
  CreateWindows(variant, VariantSessionOptions(variant));
}

void CreateWindows(WindowVariant variant, const SessionOptions& options) {
  if (variant == WindowVariant::Upgrade) CreateForm(Form5, options);
  if (variant == WindowVariant::Loader) CreateForm(Form6, options);
  CreateForm(Form1, variant == WindowVariant::Updater
                        ? options
                        : VariantSessionOptions(WindowVariant::Updater));
  CreateForm(Form3);
  CreateForm(Form4);
}

void DestroyWindows() {
  auto& created = CreatedWindows();
  while (!created.empty()) {
    created.back()();
    created.pop_back();
  }
}

int RunProgram(int argc, const char* const* argv) {
  SetNotifierCommandLine(argc, argv);
  if (AcquireInstanceLock() == InstanceLock::HeldElsewhere) {
    Application.SetTitle("");
    Application.ShowMessageBox("Already in progress", UpdaterTitle(),
                               MessageBoxOk | MessageBoxOnTop);
    return 0;
  }
  const WindowVariant variant = ChooseWindowVariant();
  SessionOptions options = VariantSessionOptions(variant);
  const std::string error = TakeSessionOptions(argc, argv, options);
  if (!error.empty()) {
    Application.ShowMessageBox(error, UpdaterTitle(), MessageBoxOk);
    ReleaseInstanceLock();
    return 0;
  }
  try {
    CreateWindows(variant, options);
    Application.Run();
  } catch (const std::exception& error) {
    Application.ShowException(error.what());
  } catch (...) {
    // Anything that is not an exception of the usual kind is shown with an empty message.
    Application.ShowException("");
  }
  DestroyWindows();
  ReleaseInstanceLock();
  return 0;
}
