// Bringing the configured port into its working state with the device link's line settings, and
// the port's text in a status bar.
#include "serial/port_open.h"

#include <cstdio>

#include "forms/controls.h"
#include "serial/port_table.h"

namespace {

constexpr uint32_t DeviceLinkBaud = 115200;
// The device link: no parity, two stop bits, eight data bits, no direction control.
constexpr uint8_t LinkParity = 0;
constexpr uint8_t LinkStopBits = 2;
constexpr uint8_t LinkByteSize = 8;
constexpr int32_t PortRed = 255;
constexpr int PortPanel = 0;

PortStatusSink StatusSink;

}  // namespace

int16_t OpenedPort;
uint32_t LinkBaudRate = DeviceLinkBaud;

void SetPortStatusSink(PortStatusSink sink) {
  StatusSink = sink;
}

// Runs once per index: a failed opening is retried only when the index or OpenedPort changes.
void OpenConfiguredPort() {
  if (ConfiguredPort == OpenedPort) return;
  OpenedPort = ConfiguredPort;
  ClosePort(ConfiguredPort);
  OpenPort(ConfiguredPort, LinkBaudRate, LinkParity, LinkStopBits, LinkByteSize, 0, 0);
  SetResetLines(ConfiguredPort, 1);
  if (FlushPort(ConfiguredPort) < 0 && StatusSink) StatusSink("Invalid Port Com", PortRed, 0);
}

void ShowPortPanel(TStatusBar& statusBar) {
  char text[16] = "-----";
  if (ConfiguredPort >= 0) std::snprintf(text, sizeof text, "COM%d", ConfiguredPort + 1);
  statusBar.SetPanelText(PortPanel, text);
}

void ResetPortOpening() {
  OpenedPort = 0;
  LinkBaudRate = DeviceLinkBaud;
  StatusSink = nullptr;
}
