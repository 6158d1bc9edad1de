// Port steps of the main windows.
#include "ui/window_ports.h"

#include <exception>
#include <string>

#include "forms/application.h"
#include "forms/controls.h"
#include "present/run_texts.h"
#include "settings/settings_store.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"
#include "ui/window_instances.h"

namespace {

constexpr int PortPanel = 0;

}  // namespace

void ShowPortPanel(TStatusBar& statusBar) {
  statusBar.SetPanelText(PortPanel, PortPanelText(TheProgramPort().device.configured));
}

void RunWithPortHeld(TMenuItem& portMenu, const std::function<void()>& update) {
  // The dialog may have been open before the update began.
  TButton* dialogOk = Form3 ? &Form3->Button1 : nullptr;
  const bool menuWasEnabled = portMenu.enabled;
  const bool okWasEnabled = dialogOk && dialogOk->enabled;
  auto release = [&] {
    portMenu.SetEnabled(menuWasEnabled);
    if (dialogOk) dialogOk->SetEnabled(okWasEnabled);
  };
  portMenu.SetEnabled(false);
  if (dialogOk) dialogOk->SetEnabled(false);
  try {
    update();
  } catch (...) {
    release();
    throw;
  }
  release();
}

void CloseOpenedPort() {
  TheProgramPort().device.CloseOpenedPort();
}

void StoreConfiguredPort(uint8_t keyIndex) {
  try {
    WriteSetting("com", std::to_string(TheProgramPort().device.configured), keyIndex);
  } catch (const std::exception& error) {
    Application.ShowException(error.what());
  }
}
