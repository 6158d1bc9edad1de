// The Updater window: its stored design, its set-up in the Updater variant and its handlers.
#include "ui/updater_window.h"

#include <string>

#include "app/build_config.h"
#include "app/identity.h"
#include "app/session_setup.h"
#include "engine/programming_run.h"
#include "engine/reply.h"
#include "engine/search.h"
#include "forms/application.h"
#include "forms/design.h"
#include "images/region_table.h"
#include "notifier/notifier.h"
#include "settings/settings_store.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"
#include "ui/status.h"
#include "ui/version_dialog.h"
#include "ui/window_instances.h"
#include "ui/window_ports.h"

namespace {

void LoadDesign(TForm1& form) {
  ApplyDesign(
      form,
      {.caption = "Updater",
       .left = 137,
       .top = 200,
       .clientWidth = 511,
       .clientHeight = 265,
       .font = {.name = "MS Sans Serif", .height = -11},
       .maximizeBox = false},
      {
          {.name = "Button1", .left = 8, .top = 8, .width = 75, .height = 25, .caption = "&Update"},
          {.name = "Button2",
           .left = 8,
           .top = 8,
           .width = 75,
           .height = 25,
           .caption = "&Stop",
           .visible = false},
          {.name = "Image1",
           .left = 368,
           .top = 0,
           .width = 137,
           .height = 45,
           .transparent = true,
           .picture = "primary-logo",
           .center = true,
           .stretch = true},
          {.name = "Image2",
           .left = 368,
           .top = 8,
           .width = 135,
           .height = 25,
           .visible = false,
           .picture = "alternative-logo",
           .proportional = true},
          {.name = "Bevel1", .left = 8, .top = 48, .width = 497, .height = 50},
          {.name = "Label1",
           .left = 10,
           .top = 51,
           .width = 493,
           .height = 45,
           .caption = "Label1",
           .font = {.name = "Times", .height = -40, .style = fsBold},
           .alignment = taCenter,
           .autoSize = false},
          {.name = "Bevel2", .left = 8, .top = 110, .width = 497, .height = 108},
          {.name = "Label3",
           .left = 13,
           .top = 119,
           .width = 484,
           .height = 29,
           .caption = "Label3",
           .visible = false,
           .font = {.height = -24, .style = fsBold},
           .alignment = taCenter,
           .autoSize = false},
          {.name = "Label4",
           .left = 13,
           .top = 156,
           .width = 484,
           .height = 20,
           .caption = "Label4",
           .visible = false,
           .font = {.height = -16, .style = fsBold},
           .alignment = taCenter,
           .autoSize = false},
          {.name = "Label2",
           .left = 13,
           .top = 182,
           .width = 484,
           .height = 29,
           .caption = "Label2",
           .visible = false,
           .font = {.height = -24, .style = fsBold},
           .alignment = taCenter,
           .autoSize = false},
          {.name = "ProgressBar1", .left = 8, .top = 224, .width = 497, .height = 16},
          {.name = "StatusBar1",
           .height = 19,
           .alignBottom = true,
           .panelWidths = {50, 130, 100, 50}},
          {.name = "S1", .caption = "&Change port"},
      });
}

}  // namespace

TForm1::TForm1(const SessionOptions& options)
    : TForm("Form1"), session(ProgramLink(), runEvents, CarriedImages(), options) {
  Form1 = this;
  LoadDesign(*this);
  Button1.onClick = [this] { Button1Click(); };
  Button2.onClick = [this] { Button2Click(); };
  S1.onClick = [this] { S1Click(); };
  Image1.onDblClick = [this] { Image1DblClick(); };
  Label1.onDblClick = [this] { Label1DblClick(); };
  onShow = [this] { FormShow(); };
  onClose = [this] { FormClose(); };
  ConnectPortStatus();

  // In the Upgrade and Loader variants this window only lends its labels and status bar.
  if (Form5 || Form6) return;

  StartNotifierIfRequested();
  const char* identity = DisplayIdentity();
  if (ContainsAnyKeyword(identity, TheBuildConfig.noLogoKeywords)) {
    Image1.Hide();
    Image2.Hide();
  } else if (!ContainsAnyKeyword(identity, TheBuildConfig.primaryLogoKeywords)) {
    Image1.Hide();
    Image2.Show();
  }

  SetCaption(UpdaterTitle());
  SetHint(caption);
  Application.SetTitle(identity);
  Label1.SetCaption(identity);

  UseStoredPort(WindowVariant::Updater, TheProgramPort().device,
                ReadSetting("com", PortSettingKey(WindowVariant::Updater)));
  ShowPortPanel(StatusBar1);
  setupPending = false;
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::Button1Click() {
  run.Run([this] { session.Update(); });
}

// Update shows again only once the engine has reported the abort.
void TForm1::Button2Click() {
  Button2.Hide();
  session.RequestStop();
}

void TForm1::S1Click() {
  Label2.Hide();
  Label2.Repaint();
  Label3.Hide();
  Label3.Repaint();
  if (Form3) Form3->Show();
}

void TForm1::Image1DblClick() {}

void TForm1::Label1DblClick() {
  if (!Form4) return;
  Form4->SetCaption(Label1.caption + "   [ " + BuildTime() + " - " + BuildDate() + " ]");
  Form4->Show();
}

void TForm1::FormShow() {}

void TForm1::FormClose() {
  CloseOpenedPort();
  StoreConfiguredPort(0);
}
