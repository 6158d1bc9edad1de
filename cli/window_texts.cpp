// Mapping the main window's component changes to screen-log lines.
#include "cli/window_texts.h"

#include <vector>

#include "cli/screen_log.h"
#include "forms/headless/headless.h"
#include "ui/loader_window.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"

namespace {

struct Watched {
  const TControl* control;
  std::string place;
};

struct WatchState {
  TForm* window = nullptr;
  std::vector<Watched> texts;  // labels, in the order a reader scans the window
  const TStatusBar* statusBar = nullptr;
  const TProgressBar* progressBar = nullptr;
  const TProgressBar* imageBar = nullptr;  // the Upgrade window's count of images written
  int devicePanel = DevicePanel;
};

WatchState watch;

void ListComponents(TForm& window) {
  if (auto* updater = dynamic_cast<TForm1*>(&window)) {
    watch.texts = {{&updater->Label1, "identity"},
                   {&updater->Label3, "identification"},
                   {&updater->Label4, "release"},
                   {&updater->Label2, "status"}};
    watch.statusBar = &updater->StatusBar1;
    watch.progressBar = &updater->ProgressBar1;
  } else if (auto* upgrade = dynamic_cast<TForm5*>(&window)) {
    watch.statusBar = &upgrade->StatusBar1;
    watch.progressBar = &upgrade->ProgressBar1;
    watch.imageBar = &upgrade->ProgressBar2;
    watch.devicePanel = UpgradeDevicePanel;
  } else if (auto* loader = dynamic_cast<TForm6*>(&window)) {
    watch.texts = {{&loader->Label5, "FW"},
                   {&loader->Label6, "HW"},
                   {&loader->Label7, "BS"},
                   {&loader->Label1, "message"}};
    watch.statusBar = &loader->StatusBar1;
    watch.progressBar = &loader->ProgressBar1;
  }
}

bool IsOnScreen(const TControl& control) {
  for (const TControl* c = &control; c; c = c->parent) {
    if (!c->visible) return false;
  }
  return true;
}

const std::string* PlaceOf(const TControl* control) {
  for (const Watched& w : watch.texts) {
    if (w.control == control) return &w.place;
  }
  return nullptr;
}

void LogBar(const TProgressBar& bar) {
  if (!IsOnScreen(bar)) return;
  if (&bar == watch.imageBar) {
    LogText("image bar", std::to_string(bar.position) + "/" + std::to_string(bar.max));
    return;
  }
  const int span = bar.max - bar.min;
  LogProgress(span > 0 ? (bar.position - bar.min) * 100 / span : 0);
}

void LogLabel(const TControl& label, const std::string& place) {
  if (IsOnScreen(label)) {
    LogText(place, label.caption);
  } else {
    ForgetPlace(place);
  }
}

void LogPanel(int panel) {
  if (IsOnScreen(*watch.statusBar)) LogText(PanelPlace(panel), watch.statusBar->PanelText(panel));
}

void OnChange(const HeadlessChange& change) {
  const TControl* control = change.control;
  if (control == watch.window && change.what == Property::Caption) {
    LogText("title", change.text);
  } else if (const std::string* place = PlaceOf(control)) {
    if (change.what == Property::Caption || change.what == Property::Visible) {
      LogLabel(*control, *place);
    }
  } else if (control == watch.statusBar && change.what == Property::PanelText) {
    if (change.panel >= 0) LogPanel(change.panel);
  } else if (control == watch.progressBar &&
             (change.what == Property::Position || change.what == Property::Range)) {
    LogBar(*watch.progressBar);
  } else if (control == watch.imageBar && change.what == Property::Position) {
    LogBar(*watch.imageBar);
  }
}

}  // namespace

std::string PanelPlace(int panel) {
  if (panel == 0) return "port";
  if (panel == MessagePanel) return "message";
  if (panel == watch.devicePanel) return "device";
  if (panel == InfoPanel) return "info";
  return "panel " + std::to_string(panel);
}

void WatchWindow(TForm& window) {
  watch = WatchState{};
  watch.window = &window;
  ListComponents(window);
  LogText("title", window.caption);
  for (const Watched& w : watch.texts) {
    if (IsOnScreen(*w.control)) LogText(w.place, w.control->caption);
  }
  if (watch.statusBar && IsOnScreen(*watch.statusBar)) {
    for (int panel = 0; panel < static_cast<int>(watch.statusBar->panels.size()); ++panel) {
      LogPanel(panel);
    }
  }
  SetChangeObserver(OnChange);
}

void StopWatchingWindow() {
  SetChangeObserver(nullptr);
  watch = WatchState{};
}
