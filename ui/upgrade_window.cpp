// The Upgrade window: its stored design, its set-up and the START loop that writes one device or,
// in multi-device mode, every carried image one device after another.
#include "ui/upgrade_window.h"

#include "app/build_config.h"
#include "app/identity.h"
#include "engine/programming_run.h"
#include "engine/reply.h"
#include "engine/search.h"
#include "forms/application.h"
#include "forms/design.h"
#include "images/region_table.h"
#include "notifier/notifier.h"
#include "present/run_texts.h"
#include "settings/settings_store.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"
#include "ui/status.h"
#include "ui/window_instances.h"
#include "ui/window_ports.h"

namespace {

void LoadDesign(TForm5& form) {
  ApplyDesign(form,
              {.caption = "Upgrade",
               .left = 274,
               .top = 100,
               .clientWidth = 630,
               .clientHeight = 181,
               .font = {.name = "MS Sans Serif", .height = -11},
               .alphaBlend = true},
              {
                  {.name = "Panel1",
                   .left = 8,
                   .top = 8,
                   .width = 614,
                   .height = 113,
                   .bevelInner = bvLowered,
                   .bevelOuter = bvLowered,
                   .singleBorder = true},
                  {.name = "Button1",
                   .left = 175,
                   .top = 25,
                   .width = 249,
                   .height = 65,
                   .caption = "START",
                   .font = {.height = -33, .style = fsBold}},
                  {.name = "Button2",
                   .left = 175,
                   .top = 25,
                   .width = 249,
                   .height = 65,
                   .caption = "STOP",
                   .visible = false,
                   .font = {.height = -33, .style = fsBold}},
                  {.name = "ProgressBar1",
                   .left = 5,
                   .top = 128,
                   .width = 617,
                   .height = 17,
                   .smooth = true},
                  {.name = "ProgressBar2",
                   .left = 464,
                   .top = 128,
                   .width = 158,
                   .height = 17,
                   .visible = false,
                   .smooth = true},
                  {.name = "StatusBar1",
                   .height = 29,
                   .alignBottom = true,
                   .panelWidths = {50, 220, 100, 140, 20}},
                  {.name = "SerialPort1", .caption = "Serial Port"},
              });
}

}  // namespace

TForm5::TForm5(const SessionOptions& options)
    : TForm("Form5"), session(ProgramLink(), runEvents, CarriedImages(), options, &pending) {
  Form5 = this;
  LoadDesign(*this);
  Button1.onClick = [this] { Button1Click(); };
  Button2.onClick = [this] { Button2Click(); };
  SerialPort1.onClick = [this] { SerialPort1Click(); };
  onClose = [this] { FormClose(); };
  ConnectPortStatus();

  StartNotifierIfRequested();
  SetCaption(WindowTitle(WindowVariant::Upgrade));
  SetHint(caption);
  Application.SetTitle(DisplayIdentity());

  UseStoredPort(WindowVariant::Upgrade, TheProgramPort().device,
                ReadSetting("com", PortSettingKey(WindowVariant::Upgrade)));
  ShowPortPanel(StatusBar1);

  if (session.Options().multiDevice) {
    // The image counter takes the right end of the progress row, 5 pixels apart.
    ProgressBar1.SetWidth(ProgressBar1.width - (ProgressBar2.width + 5));
    ProgressBar2.Show();
  }
}

TForm5::~TForm5() {
  if (Form5 == this) Form5 = nullptr;
}

void TForm5::Button1Click() {
  // The port stays put over the whole line of devices, not just over each write.
  run.Run([this] {
    ProgressBar2.SetMin(0);
    ProgressBar2.SetMax(pending.MarkAll(session.Images()) + 1);
    ProgressBar2.SetPosition(0);
    ProgressBar2.SetState(pbsNormal);
    session.Update();
  });
}

void TForm5::Button2Click() {
  runEvents.Idle();
  session.RequestStop();
}

void TForm5::SerialPort1Click() {
  if (Form3) Form3->Show();
}

void TForm5::FormClose() {
  CloseOpenedPort();
  StoreConfiguredPort(1);
}
