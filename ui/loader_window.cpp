// The Loader window: its stored design, its set-up (start port, wake-up byte, logo and title by
// the identity) and its handlers.
#include "ui/loader_window.h"

#include "app/build_config.h"
#include "app/identity.h"
#include "engine/programming_run.h"
#include "engine/reply.h"
#include "engine/search.h"
#include "forms/application.h"
#include "forms/design.h"
#include "images/region_table.h"
#include "present/run_texts.h"
#include "settings/settings_store.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"
#include "ui/status.h"
#include "ui/window_instances.h"
#include "ui/window_ports.h"

namespace {

void LoadDesign(TForm6& form) {
  const FontDesign valueCaption = {.name = "Tahoma", .height = 32};
  const FontDesign value = {.name = "Tahoma", .height = 25};
  ApplyDesign(form,
              {.caption = "Loader",
               .left = 183,
               .top = 150,
               .clientWidth = 635,
               .clientHeight = 255,
               .font = {.name = "Tahoma", .height = -11},
               .maximizeBox = false},
              {
                  {.name = "Button1",
                   .left = 8,
                   .top = 8,
                   .width = 161,
                   .height = 33,
                   .caption = "Update FW"},
                  {.name = "Button2",
                   .left = 8,
                   .top = 47,
                   .width = 161,
                   .height = 33,
                   .caption = "Abort",
                   .enabled = false},
                  {.name = "Image1",
                   .left = 18,
                   .top = 93,
                   .width = 137,
                   .height = 45,
                   .transparent = true,
                   .picture = "loader-logo",
                   .center = true,
                   .stretch = true},
                  {.name = "Bevel1", .left = 187, .top = 13, .width = 440, .height = 120},
                  {.name = "Label2",
                   .left = 192,
                   .top = 25,
                   .width = 97,
                   .height = 32,
                   .caption = "FW :",
                   .font = valueCaption,
                   .alignment = taRightJustify,
                   .autoSize = false},
                  {.name = "Label3",
                   .left = 192,
                   .top = 55,
                   .width = 97,
                   .height = 32,
                   .caption = "HW :",
                   .font = valueCaption,
                   .alignment = taRightJustify,
                   .autoSize = false},
                  {.name = "Label4",
                   .left = 192,
                   .top = 85,
                   .width = 97,
                   .height = 32,
                   .caption = "BS :",
                   .font = valueCaption,
                   .alignment = taRightJustify,
                   .autoSize = false},
                  {.name = "Label5",
                   .left = 287,
                   .top = 25,
                   .width = 330,
                   .height = 32,
                   .caption = "Label5",
                   .font = {.name = "Tahoma", .height = 32, .style = fsBold},
                   .alignment = taCenter,
                   .transparent = true,
                   .autoSize = false},
                  {.name = "Label6",
                   .left = 287,
                   .top = 55,
                   .width = 330,
                   .height = 32,
                   .caption = "Label6",
                   .font = value,
                   .alignment = taCenter,
                   .autoSize = false},
                  {.name = "Label7",
                   .left = 287,
                   .top = 85,
                   .width = 330,
                   .height = 32,
                   .caption = "Label7",
                   .font = value,
                   .alignment = taCenter,
                   .autoSize = false},
                  {.name = "Label1",
                   .left = 8,
                   .top = 165,
                   .width = 617,
                   .height = 32,
                   .caption = "Label1",
                   .font = {.name = "Tahoma", .height = 32, .style = fsBold},
                   .autoSize = false},
                  {.name = "ProgressBar1",
                   .left = 8,
                   .top = 203,
                   .width = 617,
                   .height = 33,
                   .smooth = true},
                  {.name = "StatusBar1",
                   .height = 13,
                   .visible = false,
                   .alignBottom = true,
                   .panelWidths = {50, 220, 100, 140, 20}},
                  {.name = "ChangePort1", .caption = "&Change Port"},
              });
}

}  // namespace

TForm6::TForm6(const SessionOptions& options)
    : TForm("Form6"), session(ProgramLink(), runEvents, CarriedImages(), options) {
  Form6 = this;
  LoadDesign(*this);
  Button1.onClick = [this] { Button1Click(); };
  Button2.onClick = [this] { Button2Click(); };
  ChangePort1.onClick = [this] { ChangePort1Click(); };
  onClose = [this] { FormClose(); };
  ConnectPortStatus();

  SetCaption(WindowTitle(WindowVariant::Loader));
  SetHint(caption);
  Application.SetTitle(DisplayIdentity());
  clearLabel();
  Label5.SetCaption(DisplayIdentity());

  UseStoredPort(WindowVariant::Loader, TheProgramPort().device,
                ReadSetting("com", PortSettingKey(WindowVariant::Loader)));
  if (TheProgramPort().device.opened < 0) Label1.SetCaption(RunText::LoaderPortNotValid);

  if (session.Options().wakeSelector == 1) {
    Image1.Hide();
    SetCaption(LoaderTitleOnSelector1(caption));
  } else {
    Image1.Show();
  }
}

TForm6::~TForm6() {
  if (Form6 == this) Form6 = nullptr;
}

void TForm6::clearLabel() {
  ProgressBar1.SetPosition(0);
  Label1.SetAlignment(taLeftJustify);
  Label1.SetFontColor(clBlack);
  Label1.SetFontStyle(fsItalic);
  Label1.SetFontHeight(25);
  Label1.SetCaption(RunText::LoaderReady);
  Label6.SetCaption("");
  Label7.SetCaption("");
}

void TForm6::Button1Click() {
  run.Run([this] {
    clearLabel();
    session.Update();
  });
}

// The progress bar stays red until the next search sets its state again.
void TForm6::Button2Click() {
  runEvents.Idle();
  session.RequestStop();
  ProgressBar1.SetState(pbsError);
}

void TForm6::ChangePort1Click() {
  if (Form3) {
    Form3->SetBorderStyle(bsToolWindow);
    Form3->SetPosition(left, top);
    Form3->Show();
  }
  clearLabel();
}

void TForm6::FormClose() {
  CloseOpenedPort();
  StoreConfiguredPort(2);
}
